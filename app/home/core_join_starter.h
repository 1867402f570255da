#pragma once
// The remote asker's way into the core: joins through the call layer under this program's version, the name
// remembered for asking to join, and who this side is while no account speaks for it (the typed name on this
// device).
#include "home/remote_asker.h"
#include "sharing/quick_share_api.h"

namespace varno::app {

class CoreJoinStarter final : public JoinStarter {
 public:
  // The facade outlives the starter.
  explicit CoreJoinStarter(QuickShareApi& api) : api_(api) {}

  void startJoin(const QString& code_or_link, JoinDone<std::shared_ptr<JoiningHandle>> done) override;
  void startJoinOwnDevice(const QString& device_id, const QString& access_token, const QByteArray& private_key,
                          const QByteArray& peer_public_key, JoinDone<std::shared_ptr<JoiningHandle>> done) override;
  [[nodiscard]] QString suggestedName() const override { return api_.suggestedName(NameRole::remoting); }
  void rememberName(const QString& name) override { api_.rememberName(NameRole::remoting, name); }

 private:
  QuickShareApi& api_;
};

class TypedIdentity final : public AskerIdentity {
 public:
  explicit TypedIdentity(const QuickShareApi& api) : api_(api) {}

  [[nodiscard]] bool fromAccount() const override { return false; }
  [[nodiscard]] QString seenAs() const override { return {}; }
  void staffBadge(const QString&, std::move_only_function<void(std::optional<QString>)> done) override {
    done(std::nullopt);
  }
  [[nodiscard]] api::PeerInfo details(const QString&, const QString& typed_name) const override {
    return api_.thisDevice(typed_name);
  }

 private:
  const QuickShareApi& api_;
};

}  // namespace varno::app
