#include "host/capture_pictures.h"

#include <gtest/gtest.h>

#include "host/cursor.h"

namespace varno::host {
namespace {

media::Picture filled(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return {wire::Bytes(std::size_t{w} * h * 4, v), w, h};
}

void set_pixel(media::Picture& p, std::uint32_t x, std::uint32_t y, std::uint8_t v) {
  for (int k = 0; k < 4; ++k) p.pixels[(std::size_t{y} * p.width + x) * 4 + k] = v;
}

TEST(ChangedBlocks, MarksBlocksWithAnyDifferingRow) {
  const media::Picture previous = filled(130, 70, 1);  // 3 × 2 blocks, the last column and row partial
  media::Picture current = previous;
  set_pixel(current, 0, 0, 9);     // block 0
  set_pixel(current, 129, 69, 9);  // block 5 (column 2, row 1)
  set_pixel(current, 70, 63, 9);   // block 1, its last row
  auto bits = changed_blocks(current, previous);
  ASSERT_TRUE(bits);
  EXPECT_EQ(*bits, wire::Bytes{0b100011});
  EXPECT_EQ(changed_blocks(previous, previous), wire::Bytes{0});
  EXPECT_FALSE(changed_blocks(current, filled(130, 71, 1))) << "sizes differ";
  EXPECT_FALSE(changed_blocks(current, media::Picture{})) << "no previous picture";
  // 1920 × 1080: 30 × 17 blocks in 64 bytes.
  EXPECT_EQ(changed_blocks(filled(1920, 1080, 0), filled(1920, 1080, 0))->size(), 64u);
}

TEST(CropToEven, DropsTheOddColumnAndRow) {
  media::Picture p = filled(1367, 769, 0);
  for (std::uint32_t y = 0; y < 769; ++y) set_pixel(p, 1366, y, 7);  // the odd column goes
  set_pixel(p, 5, 700, 3);
  crop_to_even(p);
  EXPECT_EQ(p.width, 1366u);
  EXPECT_EQ(p.height, 768u);
  ASSERT_EQ(p.pixels.size(), 1366u * 768 * 4);
  EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), 7), 0);
  EXPECT_EQ(p.pixels[(700 * 1366 + 5) * 4], 3);
}

TEST(CopyRect, CopiesAreasInsideThePictureOnly) {
  media::Picture p = filled(8, 4, 0);
  set_pixel(p, 2, 1, 5);
  set_pixel(p, 3, 2, 6);
  auto tile = copy_rect(p, {2, 1, 2, 2});
  ASSERT_TRUE(tile);
  EXPECT_EQ(*tile, (wire::Bytes{5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 6}));
  EXPECT_TRUE(copy_rect(p, {0, 0, 8, 4}));
  EXPECT_FALSE(copy_rect(p, {1, 0, 8, 1}));
  EXPECT_FALSE(copy_rect(p, {0xFFFFFFFF, 0, 2, 1})) << "wraps around";
}

TEST(BaseBitRate, ScalesWithTheAreaWithinItsBounds) {
  EXPECT_EQ(base_bit_rate(1920, 1080), 4'000'000u);
  EXPECT_EQ(base_bit_rate(2560, 1440), 7'111'111u);
  EXPECT_EQ(base_bit_rate(640, 480), 4'000'000u);
  EXPECT_EQ(base_bit_rate(2560, 2560), 8'000'000u);
}

platform::PointerShape shape(platform::PointerKind kind, std::uint32_t w, std::uint32_t rows, wire::Bytes bytes,
                             std::uint32_t pitch) {
  return {.bytes = std::move(bytes), .width = w, .rows = rows, .pitch = pitch, .kind = kind, .visible = true};
}

TEST(DrawCursor, EachKindBlendsAsItsRulesSay) {
  struct Case {
    const char* name;
    platform::PointerShape shape;
    std::array<std::uint8_t, 4> before, after;
  };
  using K = platform::PointerKind;
  const Case cases[] = {
      {"mono and 0 xor 0: black", shape(K::monochrome, 1, 1, {0x00, 0x00}, 1), {10, 20, 30, 40}, {0, 0, 0, 40}},
      {"mono and 0 xor 1: white", shape(K::monochrome, 1, 1, {0x00, 0x80}, 1), {10, 20, 30, 40}, {255, 255, 255, 40}},
      {"mono and 1 xor 0: unchanged", shape(K::monochrome, 1, 1, {0x80, 0x00}, 1), {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"mono and 1 xor 1: inverted", shape(K::monochrome, 1, 1, {0x80, 0x80}, 1), {10, 20, 30, 40}, {245, 235, 225, 40}},
      {"colour alpha 0", shape(K::color, 1, 1, {1, 2, 3, 0}, 4), {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"colour alpha 255", shape(K::color, 1, 1, {1, 2, 3, 255}, 4), {10, 20, 30, 40}, {1, 2, 3, 40}},
      {"colour alpha 128", shape(K::color, 1, 1, {255, 0, 100, 128}, 4), {0, 255, 100, 40}, {128, 127, 100, 40}},
      {"masked alpha 0 replaces", shape(K::masked_color, 1, 1, {1, 2, 3, 0}, 4), {10, 20, 30, 40}, {1, 2, 3, 40}},
      {"masked alpha FF inverts", shape(K::masked_color, 1, 1, {255, 255, 255, 255}, 4), {10, 20, 30, 40},
       {245, 235, 225, 40}},
      {"short buffer is skipped", shape(K::color, 1, 1, {1, 2, 3}, 4), {10, 20, 30, 40}, {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    media::Picture p{wire::Bytes(c.before.begin(), c.before.end()), 1, 1};
    draw_cursor(p, c.shape, 0, 0);
    EXPECT_EQ(p.pixels, wire::Bytes(c.after.begin(), c.after.end()));
  }
}

TEST(DrawCursor, ClipsAtThePictureEdgesAndReadsMonochromeXorRowsAfterTheAndRows) {
  // 16 wide, 32 high monochrome: 16 rows, the XOR rows start at 16 × pitch. All AND 0, XOR 1: white.
  wire::Bytes mono(2 * 16 * 2, 0);
  std::fill(mono.begin() + 16 * 2, mono.end(), 0xFF);
  media::Picture p = filled(8, 8, 0);
  draw_cursor(p, shape(platform::PointerKind::monochrome, 16, 16, mono, 2), -12, -14);
  // Only the shape's last 4 columns and 2 rows overlap the picture.
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(p.pixels[(y * 8 + x) * 4], (x < 4 && y < 2) ? 255 : 0);
    }
}

TEST(ChangedBlocks, EachBlockSeesItsOwnEdges) {
  const media::Picture before =
      filled(130, 70, 7);  // 3 × 2 blocks, the right column 2 pixels wide, the bottom row 6 high
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> touched;
    wire::Bytes bitmap;
  };
  const Case cases[] = {
      {"top left corner", {{0, 0}}, {0x01}},
      {"last pixel of the narrow column", {{129, 0}}, {0x04}},
      {"bottom right corner", {{129, 69}}, {0x20}},
      {"two pixels of one block", {{64, 64}, {127, 69}}, {0x10}},
      {"one pixel each side of a boundary", {{63, 63}, {64, 64}}, {0x11}},
      {"a row that differs in two blocks", {{1, 5}, {66, 5}}, {0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    media::Picture now = before;
    for (auto [x, y] : c.touched) set_pixel(now, x, y, 8);
    EXPECT_EQ(changed_blocks(now, before), c.bitmap);
  }
}

}  // namespace
}  // namespace varno::host
