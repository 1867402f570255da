#include "account/self_details.h"

namespace varno::app {

QString joinedName(const QString& first, const QString& second) {
  QStringList parts;
  for (const QString& part : {first, second})
    if (!part.trimmed().isEmpty()) parts << part;
  return parts.join(QStringLiteral(" · "));
}

bool SelfDetails::fromAccount() const { return session_.signedIn() && !name().isEmpty(); }

QString SelfDetails::name() const {
  const auto& info = session_.info();
  return info ? info->displayName.trimmed() : QString();
}

QString SelfDetails::seenAs() const { return joinedName(name(), deviceName()); }

void SelfDetails::staffBadge(const QString& join_id, std::move_only_function<void(std::optional<QString>)> done) {
  session_.staffBadge(join_id, std::move(done));
}

api::PeerInfo SelfDetails::details(const QString& staff_badge, const QString& typed_name) const {
  if (!fromAccount()) return api_.thisDevice(typed_name);
  api::PeerInfo me = api_.thisDevice(name());
  me.device_name = deviceName().toStdString();
  me.staff_badge = staff_badge.toStdString();
  const auto& photo = session_.photo();
  if (session_.info()->showPhoto && photo) me.photo.assign(photo->begin(), photo->end());
  return me;
}

}  // namespace varno::app
