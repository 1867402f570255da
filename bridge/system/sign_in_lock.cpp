#include "system/sign_in_lock.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "unattended/readiness.h"
#include "varno/platform/user_session.h"

namespace varno::system {

SignInLockFacilities system_sign_in_lock(std::function<bool()> entering_without_approval) {
  return {
      .signed_in_by_itself = [] { return unattended::signed_in_by_itself("/"); },
      .entering_without_approval = std::move(entering_without_approval),
      .time_since_last_input = [] { return platform::time_since_last_input(); },
      .lock_session = [] { return platform::lock_this_session(); },
  };
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

LockOutcome lock_after_automatic_sign_in(std::span<const std::string> arguments,
                                         const SignInLockFacilities& facilities) {
  if (std::ranges::find(arguments, started_at_sign_in) == arguments.end()) return LockOutcome::notStartedAtSignIn;
  if (!facilities.signed_in_by_itself()) return LockOutcome::notSignedInByItself;
  if (!facilities.entering_without_approval()) {
    if (const auto idle = facilities.time_since_last_input(); idle && *idle < idle_threshold)
      return LockOutcome::someoneHere;
  }
  return facilities.lock_session() ? LockOutcome::locked : LockOutcome::failed;
}

}  // namespace varno::system
