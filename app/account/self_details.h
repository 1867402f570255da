#pragma once
// Who this side is when it talks to another device. Signed in to an account with a display name, the account
// speaks for it: its name with this device's name, the photo when the user shows it, and a staff badge when one is
// given. Otherwise it is the name the user typed and nothing else. Every read looks at the live session and
// device list, so a new name or photo counts from the next call on.
#include <QString>

#include "account/account_session.h"
#include "account/asker_identity.h"
#include "devices/my_devices.h"
#include "sharing/quick_share_api.h"

namespace varno::app {

// The parts that are not blank, in their order, joined with " · "; each part is kept as it is.
[[nodiscard]] QString joinedName(const QString& first, const QString& second);

class SelfDetails final : public AskerIdentity {
 public:
  // Everything given outlives this.
  SelfDetails(AccountSession& session, const MyDevices& devices, const QuickShareApi& api)
      : session_(session), devices_(devices), api_(api) {}

  [[nodiscard]] bool fromAccount() const override;
  [[nodiscard]] QString seenAs() const override;
  void staffBadge(const QString& join_id, std::move_only_function<void(std::optional<QString>)> done) override;
  [[nodiscard]] api::PeerInfo details(const QString& staff_badge, const QString& typed_name) const override;

  // The account's display name without surrounding blanks; "" before the account is read.
  [[nodiscard]] QString name() const;
  [[nodiscard]] QString deviceName() const { return devices_.thisDeviceName(); }

 private:
  AccountSession& session_;
  const MyDevices& devices_;
  const QuickShareApi& api_;
};

}  // namespace varno::app
