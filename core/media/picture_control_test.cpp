#include "media/picture_control.h"

#include <gtest/gtest.h>

namespace varno::media {
namespace {

TEST(PictureControl, EachRequestOverwritesTheLast) {
  PictureControl control;
  EXPECT_EQ(control.requested_display(), std::nullopt);
  EXPECT_FALSE(control.is_paused());
  control.set_requested_display(2);
  control.set_requested_display(3);
  control.set_paused(true);
  EXPECT_EQ(control.requested_display(), 3u);
  EXPECT_TRUE(control.is_paused());
  control.set_paused(false);
  EXPECT_FALSE(control.is_paused());
  EXPECT_EQ(control.requested_display(), 3u);
}

}  // namespace
}  // namespace varno::media
