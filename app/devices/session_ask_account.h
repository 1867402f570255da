#pragma once
// The account session as the answerer of own-device asks uses it.
#include "account/account_session.h"
#include "devices/own_ask_answerer.h"

namespace varno::app {

class SessionAskAccount final : public OwnAskAccount {
 public:
  // The session outlives this.
  explicit SessionAskAccount(AccountSession& session) : session_(session) {}

  void accessToken(AccountDone<QString> done) override;
  [[nodiscard]] std::optional<QByteArray> privateKey() const override;
  void report(const QString& entryId, const QString& outcome, AccountDone<void> done) override;

 private:
  AccountSession& session_;
};

}  // namespace varno::app
