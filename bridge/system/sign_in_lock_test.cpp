#include "system/sign_in_lock.h"

#include <gtest/gtest.h>

namespace varno::system {
namespace {

using namespace std::chrono_literals;

TEST(SignInLock, FirstStepThatAppliesGivesTheOutcome) {
  const std::vector<std::string> at_sign_in = {"/usr/bin/varno", "--started-at-sign-in"};
  const std::vector<std::string> by_hand = {"/usr/bin/varno", "--started-at-sign-in=1", "-started-at-sign-in"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool by_itself;
    bool unattended;
    std::optional<std::chrono::milliseconds> idle;
    bool lock_works;
    LockOutcome outcome;
  };
  for (const auto& c : std::vector<Case>{
           {"started by hand", by_hand, true, true, 60s, true, LockOutcome::notStartedAtSignIn},
           {"no arguments", {}, true, true, 60s, true, LockOutcome::notStartedAtSignIn},
           {"signed in by the user", at_sign_in, false, true, 60s, true, LockOutcome::notSignedInByItself},
           {"input 9999 ms ago", at_sign_in, true, false, 9999ms, true, LockOutcome::someoneHere},
           {"input 10000 ms ago", at_sign_in, true, false, 10000ms, true, LockOutcome::locked},
           {"input just now while entering without approval", at_sign_in, true, true, 0ms, true, LockOutcome::locked},
           {"input 9999 ms ago while entering without approval", at_sign_in, true, true, 9999ms, true,
            LockOutcome::locked},
           {"idle time unknown", at_sign_in, true, false, std::nullopt, true, LockOutcome::locked},
           {"lock refused", at_sign_in, true, true, 60s, false, LockOutcome::failed},
       }) {
    SCOPED_TRACE(c.name);
    int locks = 0;
    const SignInLockFacilities facilities{
        .signed_in_by_itself = [&] { return c.by_itself; },
        .entering_without_approval = [&] { return c.unattended; },
        .time_since_last_input = [&] { return c.idle; },
        .lock_session = [&]() -> std::expected<void, platform::SessionLockError> {
          ++locks;
          if (!c.lock_works) return std::unexpected(platform::SessionLockError::Refused);
          return {};
        },
    };
    EXPECT_EQ(lock_after_automatic_sign_in(c.args, facilities), c.outcome);
    EXPECT_EQ(locks, c.outcome == LockOutcome::locked || c.outcome == LockOutcome::failed ? 1 : 0);
  }
}

TEST(SignInLock, OwnArguments) {
  const auto args = own_arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("system_services_test"), std::string::npos) << args[0];
}

}  // namespace
}  // namespace varno::system
