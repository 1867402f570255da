// A remote asker's outside for pages that show the join field: joins that the test answers, an identity that is
// the typed name, and one that the account names.
#pragma once

#include <vector>

#include "home/remote_asker.h"

namespace varno::test {

// Joins that answer only when the test hands each kept completion its join.
class HeldJoinStarter final : public app::JoinStarter {
 public:
  std::vector<app::JoinDone<std::shared_ptr<app::JoiningHandle>>> starts;
  void startJoin(const QString&, const QString&, app::JoinDone<std::shared_ptr<app::JoiningHandle>> done) override {
    starts.push_back(std::move(done));
  }
  void startJoinOwnDevice(const QString&, const QString&, const QByteArray&, const QByteArray&,
                          app::JoinDone<std::shared_ptr<app::JoiningHandle>> done) override {
    starts.push_back(std::move(done));
  }
  [[nodiscard]] QString suggestedName() const override { return QStringLiteral("Noy"); }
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

// This side as an account with a display name names it, with this device's name; `account` false is the typed
// name alone, as signed out.
class AccountIdentity final : public app::AskerIdentity {
 public:
  bool account = true;
  [[nodiscard]] bool fromAccount() const override { return account; }
  [[nodiscard]] QString seenAs() const override { return QStringLiteral("Ann · Office"); }
  void staffBadge(const QString&, std::move_only_function<void(std::optional<QString>)> done) override {
    done(std::nullopt);
  }
  [[nodiscard]] api::PeerInfo details(const QString& staff_badge, const QString& typed_name) const override {
    if (!account) return {.typed_name = typed_name.toStdString()};
    return {.typed_name = "Ann", .device_name = "Office", .staff_badge = staff_badge.toStdString()};
  }
};

}  // namespace varno::test
