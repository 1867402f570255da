#include "media/video_requests.h"

#include <gtest/gtest.h>

namespace varno::media {
namespace {

TEST(ResendQueue, DropsThe257thPendingRequest) {
  ResendQueue queue(resend_queue_capacity);
  for (std::uint32_t i = 0; i < 256; ++i) EXPECT_TRUE(queue.try_push({i, {}}));
  EXPECT_FALSE(queue.try_push({256, {}}));
  const auto all = queue.take_all();
  ASSERT_EQ(all.size(), 256u);
  EXPECT_EQ(all.front().frame_id, 0u);
  EXPECT_EQ(all.back().frame_id, 255u);
  EXPECT_TRUE(queue.take_all().empty());
}

TEST(RefineSlot, KeepsOnlyTheLatestRequest) {
  RefineSlot slot;
  share::v1::RefineRequest first, second;
  first.set_width(100);
  second.set_width(200);
  slot.set(first);
  slot.set(second);
  auto taken = slot.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->width(), 200u);
  EXPECT_FALSE(slot.take());
}

}  // namespace
}  // namespace varno::media
