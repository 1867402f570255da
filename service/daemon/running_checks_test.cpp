// The caller checks of the service's connections, with checks that stand in for the real one: their limit, a check
// held past it, and a stop.
#include "daemon/running_checks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <latch>
#include <memory>

#include "daemon/testing/service_test_support.h"

namespace varno::service {
namespace {

using namespace test_support;

constexpr uid_t user = 1000, another_user = 1001;

// A check that does not end within its limit, as one held by a file system that stops answering, is refused when
// the limit comes, and holds the connection no longer; its thread ends on its own once the check does.
TEST(RunningChecks, ACheckThatDoesNotEndWithinItsLimitIsRefused) {
  const Caller caller(::getpid(), open_pidfd(::getpid()));
  ServiceSettings settings;
  settings.check_time_limit = std::chrono::minutes(1);
  RunningChecks quick(settings, [](const Caller&, const ServiceSettings&) { return true; });
  EXPECT_TRUE(quick.trusted(user, caller));
  auto held = std::make_shared<std::latch>(1);
  auto ended = std::make_shared<std::promise<void>>();
  settings.check_time_limit = std::chrono::milliseconds(1);
  RunningChecks slow(settings, [held, ended](const Caller&, const ServiceSettings&) {
    held->wait();
    ended->set_value();
    return true;
  });
  EXPECT_FALSE(slow.trusted(user, caller));
  held->count_down();
  ended->get_future().wait();
}

// While a user's check is held past its limit, that user's next checks are refused without starting; another
// user's are checked, and the user's own again once the held check has ended.
TEST(RunningChecks, ACheckHeldPastItsLimitHoldsBackOnlyItsUsersNextChecks) {
  RunningProgram other(python_program(), {"-c", "import time; time.sleep(120)"});
  const Caller held_caller(::getpid(), open_pidfd(::getpid())), other_caller = other.pin();
  ServiceSettings settings;
  settings.check_time_limit = std::chrono::milliseconds(200);
  HeldCheck held(::getpid());
  RunningChecks checks(settings, held.check());
  EXPECT_FALSE(checks.trusted(user, held_caller));
  ASSERT_TRUE(held.one_inside());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(checks.trusted(user, held_caller));
  EXPECT_EQ(held.entered(), 1);
  // A busy machine may let even a quick check outlive a limit this short; it is asked again then.
  EXPECT_TRUE(comes_true([&] { return checks.trusted(another_user, other_caller); }));
  ASSERT_TRUE(held.release());
  EXPECT_TRUE(comes_true([&] { return checks.trusted(user, held_caller); }));
}

// A stop ends every wait at once, refused, and lets no check start any more; a check still running is left to end
// on its own.
TEST(RunningChecks, AStopEndsEveryWaitAndStartsNoCheck) {
  const Caller caller(::getpid(), open_pidfd(::getpid()));
  ServiceSettings settings;
  settings.check_time_limit = std::chrono::hours(1);
  HeldCheck held(::getpid());
  RunningChecks checks(settings, held.check());
  auto waiting = std::async(std::launch::async, [&] { return checks.trusted(user, caller); });
  ASSERT_TRUE(held.one_inside());
  checks.stop();
  const bool ended = waiting.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the wait outlasted the stop";
  EXPECT_FALSE(checks.trusted(another_user, caller));
  EXPECT_TRUE(held.release());
  EXPECT_FALSE(waiting.get());
  EXPECT_EQ(held.entered(), 1);
}

}  // namespace
}  // namespace varno::service
