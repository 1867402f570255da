#include "host/refine_areas.h"

#include <gtest/gtest.h>

namespace varno::refine {
namespace {

using host::Area;
using host::RawTile;

wire::Bytes bitmap_with(std::size_t bytes, std::initializer_list<std::size_t> blocks) {
  wire::Bytes bitmap(bytes, 0);
  for (std::size_t k : blocks) bitmap[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  return bitmap;
}

TEST(AreasFromBlocks, RunsOfSetBlocksRowByRow) {
  // 100 × 70: 2 × 2 blocks, the right column 36 pixels wide and the bottom row 6 high.
  EXPECT_EQ(areas_from_blocks(100, 70, bitmap_with(1, {0, 1, 3})),
            (std::vector<Area>{{0, 0, 100, 64}, {64, 64, 36, 6}}));
  EXPECT_EQ(areas_from_blocks(100, 70, wire::Bytes{0}), std::vector<Area>{});
}

TEST(AreasFromBlocks, RunsStopAfterThirtyTwoBlocks) {
  // 40 columns of blocks in one row; 33 set in a row give 32 blocks, then 1.
  wire::Bytes bitmap(5, 0);
  for (std::size_t k = 2; k < 35; ++k) bitmap[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  EXPECT_EQ(areas_from_blocks(40 * 64, 64, bitmap),
            (std::vector<Area>{{128, 0, 2048, 64}, {2176, 0, 64, 64}}));
}

TEST(AreasFromBlocks, RefusesSizesAndBitmapsThatDoNotFit) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    wire::Bytes bitmap;
    bool accepted;
  };
  const Case cases[] = {
      {"widest", 8192, 64, wire::Bytes(16, 0), true},
      {"one pixel too wide", 8193, 64, wire::Bytes(17, 0), false},
      {"one pixel too high", 64, 8193, wire::Bytes(17, 0), false},
      {"no width", 0, 64, wire::Bytes{}, false},
      {"bitmap one byte long", 100, 70, wire::Bytes(2, 0), false},
      {"bitmap one byte short", 1000, 64, wire::Bytes(1, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(areas_from_blocks(c.width, c.height, c.bitmap).has_value(), c.accepted);
  }
}

TEST(EncodeTile, RefusesPixelsThatDoNotMatchTheSize) {
  share::TileEncoder encoder;
  RawTile tile{wire::Bytes(64 * 64 * 4 - 1, 0), 0, 0, 64, 64, 1, 64};
  EXPECT_EQ(encode_tile(encoder, tile), std::nullopt);
  tile = RawTile{wire::Bytes{}, 0, 0, 0, 64, 1, 64};
  EXPECT_EQ(encode_tile(encoder, tile), std::nullopt);
  tile = RawTile{wire::Bytes(2049 * 64 * 4, 0), 0, 0, 2049, 64, 1, 2049};
  EXPECT_EQ(encode_tile(encoder, tile), std::nullopt);
}

}  // namespace
}  // namespace varno::refine
