#include "host/changed_blocks.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

Picture picture(std::uint32_t width, std::uint32_t height) {
  return {Bytes(std::size_t{width} * height * 4, 7), width, height};
}

void touch(Picture& p, std::uint32_t x, std::uint32_t y) { p.pixels[(std::size_t{y} * p.width + x) * 4 + 1] ^= 1; }

TEST(ChangedBlocks, MarksTheBlocksHoldingChangedPixels) {
  const Picture before = picture(130, 70);  // 3 × 2 blocks, one byte
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> touched;
    Bytes bitmap;
  };
  const Case cases[] = {
      {"unchanged", {}, {0x00}},
      {"top left corner", {{0, 0}}, {0x01}},
      {"last pixel of the narrow column", {{129, 0}}, {0x04}},
      {"bottom right corner", {{129, 69}}, {0x20}},
      {"two pixels of one block", {{64, 64}, {127, 69}}, {0x10}},
      {"one pixel each side of a boundary", {{63, 63}, {64, 64}}, {0x11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture now = before;
    for (auto [x, y] : c.touched) touch(now, x, y);
    EXPECT_EQ(changed_blocks(now, before), c.bitmap);
  }
}

TEST(ChangedBlocks, NothingForPicturesThatCannotBeCompared) {
  EXPECT_EQ(changed_blocks(picture(64, 64), picture(64, 65)), std::nullopt);
  EXPECT_EQ(changed_blocks(Picture{}, Picture{}), std::nullopt);
  Picture short_buffer = picture(64, 64);
  short_buffer.pixels.pop_back();
  EXPECT_EQ(changed_blocks(short_buffer, picture(64, 64)), std::nullopt);
  EXPECT_EQ(changed_blocks(picture(64, 64), short_buffer), std::nullopt);
}

TEST(ChangedBlocks, BitmapSizeFollowsTheGrid) {
  EXPECT_EQ(changed_blocks(picture(1920, 1080), picture(1920, 1080))->size(), (30u * 17u + 7) / 8);
}

}  // namespace
}  // namespace varno
