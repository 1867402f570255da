#include "sharing/core_quick_share_api.h"

#include <QSysInfo>

#include "calllayer/session_starts.h"
#include "devices/core_own_watch.h"
#include "common/settings/settings_keys.h"
#include "sharing/core_outcome.h"
#include "sharing/core_sharing.h"

namespace varno::app {
namespace {

QString nameKey(NameRole role) {
  return QString::fromLatin1(keys::name_prefix) +
         (role == NameRole::sharing ? QStringLiteral("sharing") : QStringLiteral("remoting"));
}

}  // namespace

QString computerNameFrom(const QString& host_name) { return host_name.section(u'.', 0, 0); }

CoreQuickShareApi::CoreQuickShareApi(QSettings& store, SharingBar& bar, const ShareClock& clock,
                                     QString verifying_key, DeviceFiles& device)
    : store_(store), bar_(bar), clock_(clock), verifying_key_(std::move(verifying_key)), device_(device) {}

Done<ShareHandleImpl, api::ShareFailure> CoreQuickShareApi::wrap(ShareDone<std::shared_ptr<SharingHandle>> done) {
  return [this, done = std::move(done)](Outcome<ShareHandleImpl, api::ShareFailure> outcome) mutable {
    auto handle = shareOutcome<ShareHandleImpl>(std::move(outcome));
    if (!handle) return done(std::unexpected(handle.error()));
    done(CoreSharing::make(std::move(*handle), bar_, clock_, verifying_key_, device_));
  };
}

void CoreQuickShareApi::startShare(const api::PeerInfo& me, ShareDone<std::shared_ptr<SharingHandle>> done) {
  varno::app::startShare(me, wrap(std::move(done)));
}

void CoreQuickShareApi::startShareForAsk(const api::PeerInfo& me, const QString& access_token, const QString& ask_id,
                                         const std::vector<std::uint8_t>& private_key,
                                         const std::vector<std::uint8_t>& asker_public_key,
                                         ShareDone<std::shared_ptr<SharingHandle>> done) {
  varno::app::startShareForAsk(access_token.toStdString(), ask_id.toStdString(), me, private_key, asker_public_key,
                               wrap(std::move(done)));
}

void CoreQuickShareApi::watchOwnDevices(const QString& access_token,
                                        ShareDone<std::unique_ptr<OwnDeviceWatch>> done) {
  startOwnWatch(access_token.toStdString(), app_version(),
                [done = std::move(done)](Outcome<OwnWatchImpl, api::ShareFailure> outcome) mutable {
                  auto watch = shareOutcome<OwnWatchImpl>(std::move(outcome));
                  if (!watch) return done(std::unexpected(watch.error()));
                  done(std::make_unique<CoreOwnWatch>(std::move(*watch)));
                });
}

api::PeerInfo CoreQuickShareApi::thisDevice(const QString& typed_name) const {
  return {.typed_name = typed_name.toStdString(),
          .kind = computer_kind_word,
          .os = "Linux",
          .app_version = app_version(),
          .device_name = {},
          .photo = {},
          .staff_badge = {}};
}

QString CoreQuickShareApi::suggestedName(NameRole role) const {
  const QVariant stored = store_.value(nameKey(role));
  if (stored.isValid()) return stored.toString();
  return computerNameFrom(QSysInfo::machineHostName());
}

void CoreQuickShareApi::rememberName(NameRole role, const QString& name) { store_.setValue(nameKey(role), name); }

std::string CoreQuickShareApi::app_version() const { return valueOr(appVersion(), std::string()); }

}  // namespace varno::app
