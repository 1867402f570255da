#include "protocol-share/control/video_feedback.h"

#include <gtest/gtest.h>

namespace varno::share {
namespace {

v1::RefineRequest request(std::uint32_t width, std::uint32_t height, std::int64_t bitmap_delta = 0) {
  v1::RefineRequest r;
  r.set_width(width);
  r.set_height(height);
  const auto size = static_cast<std::int64_t>(BlockGrid::covering(width, height).bitmap_bytes()) + bitmap_delta;
  r.set_blocks(std::string(static_cast<std::size_t>(size), '\0'));
  return r;
}

TEST(RefineRequest, AcceptanceTable) {
  struct Case {
    const char* name;
    v1::RefineRequest request;
    bool taken;
  };
  const Case cases[] = {
      {"1 x 1", request(1, 1), true},
      {"1920 x 1080", request(1920, 1080), true},
      {"width 8192", request(8192, 100), true},
      {"8192 x 8192", request(8192, 8192), true},
      {"width 8193", request(8193, 100), false},
      {"height 8193", request(100, 8193), false},
      {"width 0", request(0, 100), false},
      {"bitmap one byte too long", request(1920, 1080, 1), false},
      {"bitmap one byte too short", request(1920, 1080, -1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refine_request_acceptable(c.request), c.taken);
  }
  // A grid of 30 x 17 blocks has 510 of them: 64 bytes.
  EXPECT_EQ(request(1920, 1080).blocks().size(), 64u);
  EXPECT_EQ(request(8192, 8192).blocks().size(), 2048u);
}

TEST(RefineRequest, BlocksAreBitsLeastSignificantFirstRowByRow) {
  const auto grid = BlockGrid::covering(130, 65);  // 3 columns, 2 rows
  EXPECT_EQ(grid.columns, 3u);
  EXPECT_EQ(grid.rows, 2u);
  wire::Bytes bitmap(grid.bitmap_bytes());
  ASSERT_EQ(bitmap.size(), 1u);
  request_block(bitmap, 0);
  request_block(bitmap, 1 * grid.columns + 2);  // second row, third column: block 5
  EXPECT_EQ(bitmap[0], 0b0010'0001);
  EXPECT_TRUE(block_requested(bitmap, 5));
  EXPECT_FALSE(block_requested(bitmap, 4));
  EXPECT_FALSE(block_requested(bitmap, 8));  // past the bitmap
}

}  // namespace
}  // namespace varno::share
