// A remote asker for pages that show the join field but never join: its joins never answer and its identity is
// the typed name.
#pragma once

#include "home/remote_asker.h"

namespace varno::test {

class SilentJoinStarter final : public app::JoinStarter {
 public:
  void startJoin(const QString&, app::JoinDone<std::shared_ptr<app::JoiningHandle>>) override {}
  [[nodiscard]] QString suggestedName() const override { return QStringLiteral("Somchai"); }
  void rememberName(const QString&) override {}
};

class TypedNameIdentity final : public app::AskerIdentity {
 public:
  [[nodiscard]] bool fromAccount() const override { return false; }
  [[nodiscard]] QString seenAs() const override { return {}; }
  void staffBadge(const QString&, std::move_only_function<void(std::optional<QString>)> done) override {
    done(std::nullopt);
  }
  [[nodiscard]] api::PeerInfo details(const QString&, const QString& typed_name) const override {
    return {.typed_name = typed_name.toStdString()};
  }
};

}  // namespace varno::test
