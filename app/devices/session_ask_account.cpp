#include "devices/session_ask_account.h"

namespace varno::app {

void SessionAskAccount::accessToken(AccountDone<QString> done) { session_.accessToken(std::move(done)); }

std::optional<QByteArray> SessionAskAccount::privateKey() const {
  const auto& key = session_.deviceKey();
  if (!key || key->privateKey.isEmpty()) return std::nullopt;
  return key->privateKey;
}

void SessionAskAccount::report(const QString& entryId, const QString& outcome, AccountDone<void> done) {
  session_.reportUnattendedEntry(entryId, outcome, std::move(done));
}

}  // namespace varno::app
