#include "protocol-rendezvous/values.h"

#include <gtest/gtest.h>

#include <climits>

namespace varno::rendezvous {
namespace {

TEST(Values, UnknownValuesCountAsZero) {
  EXPECT_EQ(server_code(3), ServerCode::Busy);
  EXPECT_EQ(name(server_code(7)), "UpdateRequired");
  for (int wire : {8, 12, -1, -5, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(server_code(wire), ServerCode::Unspecified);
    EXPECT_EQ(route(wire), Route::none);
    EXPECT_EQ(text(own_device_notice_kind(wire)), "unknown");
  }
  EXPECT_EQ(route(1), Route::link);
  EXPECT_EQ(route(2), Route::code);
  EXPECT_EQ(route(3), Route::none);
  EXPECT_EQ(route(0), Route::none);
  const char* kinds[] = {"unknown", "entered", "locked", "totp_locked", "not_me"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text(own_device_notice_kind(i)), kinds[i]);
  EXPECT_EQ(text(own_device_notice_kind(7)), "unknown");
}

}  // namespace
}  // namespace varno::rendezvous
