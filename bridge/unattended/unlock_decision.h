#pragma once
// What the sharing side does with a request to enter without approval, once the store has answered: the outcome
// the UI gets, whether the request stays decided, the refusal the viewer is sent, and the debug-log lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unattended/unattended_store.h"

namespace varno::unattended {

enum class UnlockOutcome : std::uint8_t { right = 0, wrong = 1, locked = 2, noTicket = 3, off = 4 };

// The Reject the viewer is sent: reason 3 for a wrong password, 4 for a lock-out with its seconds.
struct UnlockRejection {
  std::int32_t reason = 0;
  std::uint32_t locked_seconds = 0;
  bool operator==(const UnlockRejection&) const = default;
};

struct UnlockDecision {
  UnlockOutcome outcome;
  // False when the sharer decides the request as any other (no ticket, unattended entry off).
  bool decided;
  // Set for a wrong password or a lock-out: the viewer is refused and the share waits for the next request.
  std::optional<UnlockRejection> rejection;
  // Whole lines for the debug log, in order.
  std::vector<std::string> log_lines;
};

// The ticket was refused: the request falls back to an ordinary approval.
[[nodiscard]] UnlockDecision decide_refused_ticket(UnlockRefusal refusal);
// The ticket was taken and the password checked.
[[nodiscard]] UnlockDecision decide_checked_password(const PasswordCheck& check);

// The names the debug log uses: "UsedBefore"; "Right", "Wrong", "Off", "Locked(60)".
[[nodiscard]] std::string refusal_name(UnlockRefusal refusal);
[[nodiscard]] std::string password_check_name(const PasswordCheck& check);

}  // namespace varno::unattended
