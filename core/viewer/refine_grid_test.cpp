#include "viewer/refine_grid.h"

#include <gtest/gtest.h>

namespace varno::refine {
namespace {

using namespace std::chrono_literals;

const Instant t0{};

wire::Bytes filled(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  return wire::Bytes(std::size_t{width} * height * 4, value);
}

DecodedTile tile(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint32_t capture_ms,
                 std::uint8_t value = 200) {
  return {filled(w, h, value), x, y, w, h, capture_ms};
}

std::uint8_t pixel(const wire::Bytes& picture, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return picture[(std::size_t{y} * width + x) * 4];
}

// A 100 × 70 picture: 2 × 2 blocks, the right column 36 pixels wide, the bottom row 6 pixels high.
class SmallGrid : public testing::Test {
 protected:
  void SetUp() override {
    wire::Bytes picture = filled(100, 70, 10);
    grid.update(100, 70, picture, 5, std::nullopt, t0);
  }
  RefineGrid grid;
};

TEST_F(SmallGrid, AsksForQuietBlocksOnceEveryTenSeconds) {
  EXPECT_EQ(grid.block_count(), 4u);
  EXPECT_EQ(grid.due_request(t0 + 299ms), std::nullopt);
  EXPECT_EQ(grid.due_request(t0 + 300ms), (BlockRequest{{0x0F}, 100, 70}));
  EXPECT_EQ(grid.due_request(t0 + 9s), std::nullopt);
  EXPECT_EQ(grid.due_request(t0 + 300ms + 10s), (BlockRequest{{0x0F}, 100, 70}));
}

TEST_F(SmallGrid, ChangedBlockIsAskedAgainAfterItsQuietTime) {
  ASSERT_TRUE(grid.due_request(t0 + 300ms));
  grid.mark_changed(6, wire::Bytes{0x02}, t0 + 1s);  // block 1 changed; its ask is forgotten
  EXPECT_EQ(grid.due_request(t0 + 1s + 299ms), std::nullopt);
  EXPECT_EQ(grid.due_request(t0 + 1s + 300ms), (BlockRequest{{0x02}, 100, 70}));
}

TEST_F(SmallGrid, RefusesTilesOffTheBlockGrid) {
  struct Case {
    const char* name;
    DecodedTile tile;
  };
  DecodedTile short_pixels = tile(0, 0, 64, 64, 5);
  short_pixels.pixels.pop_back();
  const Case cases[] = {
      {"not on a block boundary", tile(32, 0, 64, 64, 5)},
      {"row not on a block boundary", tile(0, 32, 64, 38, 5)},
      {"past the right edge", tile(64, 0, 64, 64, 5)},
      {"past the bottom edge", tile(0, 64, 64, 64, 5)},
      {"ends inside a block", tile(0, 0, 32, 64, 5)},
      {"pixels one byte short", short_pixels},
      {"empty", tile(0, 0, 0, 64, 5)},
      {"sides wrapping", tile(0xFFFF'FFC0, 0, 0x80, 64, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid.apply_tile(c.tile), std::nullopt);
  }
  for (std::size_t k = 0; k < grid.block_count(); ++k) EXPECT_FALSE(grid.refined(k));
}

TEST_F(SmallGrid, TileEndingAtTheRightEdgeRefinesTheNarrowBlock) {
  const auto shown = grid.apply_tile(tile(64, 0, 36, 64, 5));
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixel(*shown, 100, 99, 63), 200);
  EXPECT_EQ(pixel(*shown, 100, 63, 0), 10);
  EXPECT_EQ(pixel(*shown, 100, 99, 64), 10);
  EXPECT_TRUE(grid.refined(1));
  EXPECT_EQ(grid.due_request(t0 + 300ms), (BlockRequest{{0x0D}, 100, 70}));
}

TEST_F(SmallGrid, TileOlderThanTheBlockLeavesItUnrefined) {
  grid.mark_changed(9, wire::Bytes{0x01}, t0);
  EXPECT_EQ(grid.apply_tile(tile(0, 0, 64, 64, 8)), std::nullopt);
  EXPECT_FALSE(grid.refined(0));
  // The same tile over two blocks refines only the one that did not change after its capture.
  const auto shown = grid.apply_tile(tile(0, 0, 100, 64, 8));
  ASSERT_TRUE(shown);
  EXPECT_FALSE(grid.refined(0));
  EXPECT_TRUE(grid.refined(1));
  EXPECT_EQ(pixel(*shown, 100, 0, 0), 10);
  EXPECT_EQ(pixel(*shown, 100, 64, 0), 200);
}

TEST_F(SmallGrid, NextFrameShowsChangedBlocksLossyAndKeepsTheOthersExact) {
  ASSERT_TRUE(grid.apply_tile(tile(0, 0, 100, 64, 5)));
  wire::Bytes next = filled(100, 70, 20);
  grid.update(100, 70, next, 7, wire::Bytes{0x01}, t0 + 1s);
  EXPECT_EQ(pixel(next, 100, 0, 0), 20);   // block 0 changed: the decoded pixels
  EXPECT_EQ(pixel(next, 100, 64, 0), 200);  // block 1 untouched: still exact
  EXPECT_EQ(pixel(next, 100, 0, 64), 20);   // never refined
  EXPECT_FALSE(grid.refined(0));
  EXPECT_TRUE(grid.refined(1));
}

TEST_F(SmallGrid, BitmapOfTheWrongLengthMarksEveryBlock) {
  ASSERT_TRUE(grid.apply_tile(tile(0, 0, 100, 70, 5)));
  wire::Bytes next = filled(100, 70, 20);
  grid.update(100, 70, next, 7, wire::Bytes{0x01, 0x00}, t0 + 1s);
  for (std::size_t k = 0; k < grid.block_count(); ++k) EXPECT_FALSE(grid.refined(k));
  EXPECT_EQ(next, filled(100, 70, 20));
}

TEST_F(SmallGrid, NewSizeResetsEveryBlock) {
  ASSERT_TRUE(grid.apply_tile(tile(0, 0, 100, 70, 5)));
  wire::Bytes bigger = filled(130, 70, 30);
  grid.update(130, 70, bigger, 9, wire::Bytes{0x00}, t0 + 1s);
  EXPECT_EQ(grid.block_count(), 6u);
  for (std::size_t k = 0; k < grid.block_count(); ++k) EXPECT_FALSE(grid.refined(k));
  EXPECT_EQ(bigger, filled(130, 70, 30));
  // Every block changed at the reset, with generation 0: a tile of any capture time is taken.
  EXPECT_TRUE(grid.apply_tile(tile(0, 0, 64, 64, 0)));
}

TEST(RefineGrid, EmptyGridDoesNothing) {
  RefineGrid grid;
  EXPECT_EQ(grid.due_request(t0 + 1h), std::nullopt);
  EXPECT_EQ(grid.apply_tile(tile(0, 0, 64, 64, 0)), std::nullopt);
  wire::Bytes lying = filled(64, 64, 1);
  lying.pop_back();
  grid.update(64, 64, lying, 1, std::nullopt, t0);  // a buffer that does not hold its size gets no blocks
  EXPECT_EQ(grid.block_count(), 0u);
}

}  // namespace
}  // namespace varno::refine
