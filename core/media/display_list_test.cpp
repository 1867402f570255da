#include "media/display_list.h"

#include <gtest/gtest.h>

namespace varno::media {
namespace {

TEST(DisplayList, SetReplacesListAndShownTogether) {
  DisplayList list;
  EXPECT_EQ(list.get(), (Displays{{}, 0}));
  list.set({{1, 1920, 1080}, {2, 1280, 1024}}, 2);
  EXPECT_EQ(list.get(), (Displays{{{1, 1920, 1080}, {2, 1280, 1024}}, 2}));
  list.set({}, 7);
  EXPECT_EQ(list.get(), (Displays{{}, 7}));
}

}  // namespace
}  // namespace varno::media
