#pragma once
// The words of the readiness card: each item's name, its help while it is not ready, and the label of the button
// that opens where it is fixed (none for items nobody can fix from here).
#include <QString>

#include "api_types.h"

namespace varno::app {

struct ReadinessWords {
  QString name;
  QString help;
  QString action;  // empty: no button
  bool operator==(const ReadinessWords&) const = default;
};

// `webHost` is the product web site's host name, which the installer's help names.
[[nodiscard]] ReadinessWords readinessWords(api::ReadinessItem item, const QString& webHost);
// The item's name as the row's key ends with it: "automaticSignIn", "neverSleep", ...
[[nodiscard]] QString readinessKey(api::ReadinessItem item);

}  // namespace varno::app
