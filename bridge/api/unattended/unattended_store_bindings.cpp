// The unattended-entry store as API functions: the password rules, setting and clearing the password, and whether
// unattended entry is on.
#include "api_bodies.h"
#include "unattended/unattended_store.h"
#include "unattended/unlock_decision.h"

namespace varno::api {

namespace {

UnattendedSetFailure to_api(unattended::UnattendedSetFailure failure) {
  return static_cast<UnattendedSetFailure>(failure);
}

}  // namespace

std::optional<UnattendedSetFailure> unattended_password_problem(std::string password, std::vector<std::string> words) {
  const auto problem = unattended::password_problem(password, words);
  if (!problem) return std::nullopt;
  return to_api(*problem);
}

std::expected<void, UnattendedSetFailure> set_unattended(std::string password, std::vector<std::string> words) {
  if (const auto failure = unattended::process_unattended_store().set(password, words)) {
    return std::unexpected(to_api(*failure));
  }
  return {};
}

void clear_unattended() { unattended::process_unattended_store().clear(); }

UnattendedState unattended_state() {
  return static_cast<UnattendedState>(unattended::process_unattended_store().state());
}

static_assert(static_cast<int>(unattended::UnattendedSetFailure::storeFailed) ==
              static_cast<int>(UnattendedSetFailure::storeFailed));
static_assert(static_cast<int>(unattended::UnattendedSetFailure::personal) ==
              static_cast<int>(UnattendedSetFailure::personal));
static_assert(static_cast<int>(unattended::UnattendedState::outdated) == static_cast<int>(UnattendedState::outdated));
static_assert(static_cast<int>(unattended::UnlockOutcome::off) == static_cast<int>(UnlockOutcome::off));

}  // namespace varno::api
