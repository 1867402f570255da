#include "url_scheme.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include "varno/platform/desktop_entry.h"

namespace varno::runner {
namespace {

bool write_link_entry(const QString& folder, const QString& program) {
  if (!QDir().mkpath(folder)) return false;
  return platform::write_desktop_entry(QFile::encodeName(folder + QStringLiteral("/varno.desktop")).toStdString(),
                                       {.program = QFile::encodeName(program).toStdString(),
                                        .arguments = "%u",
                                        .extra_lines = "MimeType=x-scheme-handler/varno;\n"});
}

bool write_default_handler(const QString& config) {
  if (!QDir().mkpath(config)) return false;
  const QString path = config + QStringLiteral("/mimeapps.list");
  QString text;
  if (QFile existing(path); existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(existing.readAll());
  }
  const QString updated = with_default_handler(text, QStringLiteral("x-scheme-handler/varno"),
                                               QStringLiteral("varno.desktop"));
  if (updated == text) return true;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(updated.toUtf8());
  return file.commit();
}

}  // namespace

bool register_url_scheme(const QString& applications, const QString& config, const QString& program) {
  const bool entry = write_link_entry(applications, program);
  return write_default_handler(config) && entry;
}

QString with_default_handler(const QString& mimeapps, const QString& mime_type, const QString& desktop_file) {
  const QString group = QStringLiteral("[Default Applications]");
  const QString line = mime_type + u'=' + desktop_file + u';';
  QStringList lines = mimeapps.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  qsizetype start = -1;
  for (qsizetype i = 0; i < lines.size() && start < 0; ++i)
    if (lines[i].trimmed() == group) start = i;
  if (start < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
    lines.append(group);
    lines.append(line);
    return lines.join(u'\n') + u'\n';
  }
  qsizetype end = start + 1;
  while (end < lines.size() && !lines[end].trimmed().startsWith(u'[')) ++end;
  for (qsizetype i = start + 1; i < end; ++i) {
    const QString key = lines[i].section(u'=', 0, 0).trimmed();
    if (lines[i].contains(u'=') && key == mime_type) {
      lines[i] = line;
      return lines.join(u'\n') + u'\n';
    }
  }
  // After the group's last entry, before any blank lines that end it.
  qsizetype at = end;
  while (at > start + 1 && lines[at - 1].trimmed().isEmpty()) --at;
  lines.insert(at, line);
  return lines.join(u'\n') + u'\n';
}

QString user_applications_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString user_config_folder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

}  // namespace varno::runner
