#include "vnc/vnc_texts.h"

namespace varno::app {

QString vncFailureTextId(api::VncFailure failure) {
  switch (failure) {
    case api::VncFailure::blockedPublic: return QStringLiteral("vncFailureBlockedPublic");
    case api::VncFailure::blockedNotAHost: return QStringLiteral("vncFailureBlockedNotAHost");
    case api::VncFailure::nameNotFound: return QStringLiteral("vncFailureNameNotFound");
    case api::VncFailure::couldNotConnect: return QStringLiteral("vncFailureCouldNotConnect");
    case api::VncFailure::notVnc: return QStringLiteral("vncFailureNotVnc");
    case api::VncFailure::unsupportedVersion: return QStringLiteral("vncFailureUnsupportedVersion");
    case api::VncFailure::unsupportedSecurity: return QStringLiteral("vncFailureUnsupportedSecurity");
    case api::VncFailure::passwordRequired: return QStringLiteral("vncFailurePasswordRequired");
    case api::VncFailure::usernameRequired: return QStringLiteral("vncFailureUsernameRequired");
    case api::VncFailure::signInRefused: return QStringLiteral("vncFailureSignInRefused");
    case api::VncFailure::protocol: return QStringLiteral("vncFailureProtocol");
    case api::VncFailure::network: return QStringLiteral("vncFailureNetwork");
    case api::VncFailure::cancelled: return QStringLiteral("vncFailureCancelled");
  }
  return QStringLiteral("vncFailureProtocol");
}

QString vncFailureText(api::VncFailure failure) { return qtTrId(vncFailureTextId(failure).toUtf8().constData()); }

QString vncSummary(const VncDevice& device) {
  const QString kind = device.isMac ? qtTrId("vncKindMac") : QStringLiteral("VNC");
  return device.addressText() + QStringLiteral(" · ") + kind;
}

QString lastUsedText(const std::optional<QDateTime>& lastUsed, const QDateTime& now) {
  if (!lastUsed) return qtTrId("vncNeverConnected");
  const QDate used = lastUsed->toLocalTime().date();
  const qint64 days = used.daysTo(now.toLocalTime().date());
  if (days < 1) return qtTrId("vncLastUsedToday");
  if (days == 1) return qtTrId("vncLastUsedYesterday");
  if (days < 7) return qtTrId("vncLastUsedDaysAgo", static_cast<int>(days));
  const QString date =
      QStringLiteral("%1/%2/%3").arg(used.day()).arg(used.month()).arg(used.year(QCalendar(QCalendar::System::Gregorian)));
  return qtTrId("vncLastUsedOn").arg(date);
}

}  // namespace varno::app
