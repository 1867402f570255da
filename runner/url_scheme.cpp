#include "url_scheme.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace varno::runner {
namespace {

// A desktop entry's Exec value: the program quoted, with the characters that quoting needs escaped.
QString quoted(const QString& program) {
  QString escaped;
  for (const QChar c : program) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') escaped += u'\\';
    escaped += c;
  }
  escaped.replace(u'%', QStringLiteral("%%"));
  return u'"' + escaped + u'"';
}

}  // namespace

bool register_url_scheme(const QString& folder, const QString& program) {
  if (program.isEmpty() || !QDir().mkpath(folder)) return false;
  QSaveFile file(folder + QStringLiteral("/varno.desktop"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=VarNo\n"
                            "Exec=%1 %u\n"
                            "Terminal=false\n"
                            "NoDisplay=true\n"
                            "MimeType=x-scheme-handler/varno;\n")
                            .arg(quoted(program));
  file.write(entry.toUtf8());
  return file.commit();
}

QString user_applications_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

}  // namespace varno::runner
