// Who gets one more of the service's places: the cap on all of them, a user's share, and the places that users
// other than root can never take.
#include "daemon/connection_room.h"

#include <gtest/gtest.h>

#include <vector>

namespace varno::service {
namespace {

TEST(ConnectionRoom, UsersTogetherLeaveThePlacesKeptForRoot) {
  ServiceSettings settings;
  settings.max_connections = 32;
  settings.max_connections_per_user = 8;
  settings.connections_kept_for_root = 4;
  // `times` connections of each user in `users`, after those already in `held`.
  const auto with = [](std::vector<uid_t> held, std::vector<uid_t> users, int times) {
    for (int i = 0; i < times; ++i) held.insert(held.end(), users.begin(), users.end());
    return held;
  };
  const auto four_users_filling_theirs = with(with({}, {1000, 1001, 1002}, 8), {1003}, 4);  // 28
  struct Case {
    const char* name;
    std::vector<uid_t> held;
    uid_t asking;
    bool admitted;
  };
  const Case cases[] = {
      {"nobody connected, a user", {}, 1000, true},
      {"a user below its share", with({}, {1000}, 7), 1000, true},
      {"a user at its share", with({}, {1000}, 8), 1000, false},
      {"another user beside a full share", with({}, {1000}, 8), 1001, true},
      {"users one short of their places", with(with({}, {1000, 1001, 1002}, 8), {1003}, 3), 1003, true},
      {"users holding theirs, one of them below its share", four_users_filling_theirs, 1003, false},
      {"users holding theirs, a fifth user", four_users_filling_theirs, 1004, false},
      {"users holding theirs, root", four_users_filling_theirs, 0, true},
      {"every place taken, root", with(four_users_filling_theirs, {0}, 4), 0, false},
      {"root holding all but one, a user", with({}, {0}, 31), 1000, true},
      {"root holding all, a user", with({}, {0}, 32), 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_room_for(c.held, c.asking, settings), c.admitted);
  }
}

}  // namespace
}  // namespace varno::service
