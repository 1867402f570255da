#include "varno/platform/user_session.h"

#include <gtest/gtest.h>

#include "xvfb.h"

namespace varno::platform {
namespace {

TEST(UserSession, IdleTimeFromTheDisplay) {
  auto x = test_support::Xvfb::start(320, 240);
  ASSERT_TRUE(x.has_value());
  ASSERT_EQ(x->run({"xdotool", "mousemove", "10", "10"}), 0);
  EXPECT_TRUE(time_since_last_input(x->name()).has_value());
  EXPECT_EQ(time_since_last_input(":4999"), std::nullopt);
}

TEST(UserSession, LockAnswersWhatTheSessionManagerSaid) {
  EXPECT_TRUE(lock_this_session("/bin/true").has_value());
  EXPECT_EQ(lock_this_session("/bin/false"), std::unexpected(SessionLockError::Refused));
  EXPECT_EQ(lock_this_session("/no/such/program"), std::unexpected(SessionLockError::CannotAsk));
}

}  // namespace
}  // namespace varno::platform
