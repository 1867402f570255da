#pragma once
// The remote asker's way into the core: joins through the call layer under this program's version, and the name
// remembered for asking to join.
#include "home/remote_asker.h"
#include "sharing/quick_share_api.h"

namespace varno::app {

class CoreJoinStarter final : public JoinStarter {
 public:
  // The facade outlives the starter.
  explicit CoreJoinStarter(QuickShareApi& api) : api_(api) {}

  void startJoin(const QString& code_or_link, const QString& access_token,
                 JoinDone<std::shared_ptr<JoiningHandle>> done) override;
  void startJoinOwnDevice(const QString& device_id, const QString& access_token, const QByteArray& private_key,
                          const QByteArray& peer_public_key, JoinDone<std::shared_ptr<JoiningHandle>> done) override;
  [[nodiscard]] QString suggestedName() const override { return api_.suggestedName(NameRole::remoting); }
  void rememberName(const QString& name) override { api_.rememberName(NameRole::remoting, name); }

 private:
  QuickShareApi& api_;
};

}  // namespace varno::app
