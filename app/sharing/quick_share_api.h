#pragma once
// The quick-share screens' and models' only way to the core: starting shares, this computer's description and
// the names remembered per role. CoreQuickShareApi is the program's; a test gives a fake.
#include <QString>

#include <memory>
#include <vector>

#include "api_types.h"
#include "sharing/sharing_handle.h"

namespace varno::app {

class OwnDeviceWatch;

// Whose name is remembered: the name shown to a requester when sharing, or the name sent when asking to join.
enum class NameRole { sharing, remoting };

class QuickShareApi {
 public:
  virtual ~QuickShareApi() = default;

  virtual void startShare(const api::PeerInfo& me, ShareDone<std::shared_ptr<SharingHandle>> done) = 0;
  // A share that answers an ask of another of the account's devices.
  virtual void startShareForAsk(const api::PeerInfo& me, const QString& access_token, const QString& ask_id,
                                const std::vector<std::uint8_t>& private_key,
                                const std::vector<std::uint8_t>& asker_public_key,
                                ShareDone<std::shared_ptr<SharingHandle>> done) = 0;
  virtual void watchOwnDevices(const QString& access_token, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) = 0;

  // This computer as the other side sees it.
  [[nodiscard]] virtual api::PeerInfo thisDevice(const QString& typed_name) const = 0;
  // The name remembered for the role, else the computer's name.
  [[nodiscard]] virtual QString suggestedName(NameRole role) const = 0;
  virtual void rememberName(NameRole role, const QString& name) = 0;
};

}  // namespace varno::app
