#pragma once
// Who this side is to the other side. Without an account it is the typed name on this device; an account with a
// display name speaks for itself, and a staff account adds its badge for a join.
#include <QString>

#include <functional>
#include <optional>

#include "api_types.h"

namespace varno::app {

class AskerIdentity {
 public:
  virtual ~AskerIdentity() = default;
  [[nodiscard]] virtual bool fromAccount() const = 0;
  // The name as the other side sees it when it comes from the account.
  [[nodiscard]] virtual QString seenAs() const = 0;
  // The staff badge of the account for the join, none for accounts that are not staff.
  virtual void staffBadge(const QString& join_id, std::move_only_function<void(std::optional<QString>)> done) = 0;
  // This side's description with the badge (empty for none) or, when not from the account, the typed name.
  [[nodiscard]] virtual api::PeerInfo details(const QString& staff_badge, const QString& typed_name) const = 0;
};

}  // namespace varno::app
