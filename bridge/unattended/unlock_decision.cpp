#include "unattended/unlock_decision.h"

#include "protocol-share/control/control_values.h"

namespace varno::unattended {

std::string refusal_name(UnlockRefusal refusal) {
  switch (refusal) {
    case UnlockRefusal::NoKey: return "NoKey";
    case UnlockRefusal::Invalid: return "Invalid";
    case UnlockRefusal::OwnTokenInvalid: return "OwnTokenInvalid";
    case UnlockRefusal::NotForThis: return "NotForThis";
    case UnlockRefusal::UsedBefore: return "UsedBefore";
  }
  return "Invalid";
}

std::string password_check_name(const PasswordCheck& check) {
  switch (check.kind) {
    case PasswordCheck::Right: return "Right";
    case PasswordCheck::Wrong: return "Wrong";
    case PasswordCheck::Locked: return "Locked(" + std::to_string(check.locked_seconds) + ")";
    case PasswordCheck::Off: return "Off";
  }
  return "Off";
}

UnlockDecision decide_refused_ticket(UnlockRefusal refusal) {
  return {UnlockOutcome::noTicket, false, std::nullopt,
          {"unattended ticket refused: " + refusal_name(refusal), "own-ask: unlock: no ticket"}};
}

UnlockDecision decide_checked_password(const PasswordCheck& check) {
  std::vector<std::string> lines = {"own-ask: unlock: " + password_check_name(check)};
  switch (check.kind) {
    case PasswordCheck::Right: return {UnlockOutcome::right, true, std::nullopt, std::move(lines)};
    case PasswordCheck::Wrong:
      return {UnlockOutcome::wrong, true, UnlockRejection{static_cast<std::int32_t>(share::RejectReason::wrong_secret), 0},
              std::move(lines)};
    case PasswordCheck::Locked:
      return {UnlockOutcome::locked, true,
              UnlockRejection{static_cast<std::int32_t>(share::RejectReason::locked), check.locked_seconds},
              std::move(lines)};
    case PasswordCheck::Off: break;
  }
  return {UnlockOutcome::off, false, std::nullopt, std::move(lines)};
}

}  // namespace varno::unattended
