#pragma once
// The quick-share facade over the call layer.
#include <QSettings>

#include "api_client.h"

#include "common/texts/device_kind_text.h"
#include "files/device_files.h"
#include "sharing/quick_share_api.h"
#include "sharing/share_clock.h"
#include "sharing/sharing_bar.h"

namespace varno::app {

// The computer's name: the host name up to its first dot, the whole name when it has none.
[[nodiscard]] QString computerNameFrom(const QString& host_name);

class CoreQuickShareApi final : public QuickShareApi {
 public:
  // Everything given outlives the facade. `verifying_key` checks the tokens the account service signs; the
  // shares' received files go through `device`.
  CoreQuickShareApi(QSettings& store, SharingBar& bar, const ShareClock& clock, QString verifying_key,
                    DeviceFiles& device);

  void startShare(const api::PeerInfo& me, ShareDone<std::shared_ptr<SharingHandle>> done) override;
  void startShareForAsk(const api::PeerInfo& me, const QString& access_token, const QString& ask_id,
                        const std::vector<std::uint8_t>& private_key,
                        const std::vector<std::uint8_t>& asker_public_key,
                        ShareDone<std::shared_ptr<SharingHandle>> done) override;
  void watchOwnDevices(const QString& access_token, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) override;
  [[nodiscard]] api::PeerInfo thisDevice(const QString& typed_name) const override;
  [[nodiscard]] QString suggestedName(NameRole role) const override;
  void rememberName(NameRole role, const QString& name) override;

 private:
  [[nodiscard]] Done<ShareHandleImpl, api::ShareFailure> wrap(ShareDone<std::shared_ptr<SharingHandle>> done);
  [[nodiscard]] std::string app_version() const;

  QSettings& store_;
  SharingBar& bar_;
  const ShareClock& clock_;
  QString verifying_key_;
  DeviceFiles& device_;
};

}  // namespace varno::app
