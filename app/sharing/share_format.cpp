#include "sharing/share_format.h"

#include <QStringList>

namespace varno::app {

QString formatShareCode(const QString& code) {
  if (code.size() != 12 && code.size() != 9) return code;
  const int group = static_cast<int>(code.size()) / 3;
  return QStringList{code.mid(0, group), code.mid(group, group), code.mid(2 * group, group)}.join(u' ');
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
