#include "sharing/share_format.h"

#include <QStringList>

namespace varno::app {

QString formatShareCode(const QString& code) {
  if (code.size() != 12 && code.size() != 9) return code;
  const int group = static_cast<int>(code.size()) / 3;
  return QStringList{code.mid(0, group), code.mid(group, group), code.mid(2 * group, group)}.join(u' ');
}

QString oneLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const bool turns = (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
                       (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    if (turns) continue;
    const QChar::Category kind = c.category();
    const bool breaks = kind == QChar::Other_Control || kind == QChar::Separator_Line ||
                        kind == QChar::Separator_Paragraph;
    out.append(breaks ? QChar(u' ') : c);
  }
  return out;
}

QString formatDuration(std::chrono::milliseconds span) {
  const long long s = span.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(span).count();
  const long long hours = s / 3600;
  const long long minutes = (s % 3600) / 60;
  const QString seconds = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
  if (hours == 0) return QStringLiteral("%1:%2").arg(minutes).arg(seconds);
  return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds);
}

bool hasAdminWindows(const QString& os) { return os == u"Windows"; }

}  // namespace varno::app
