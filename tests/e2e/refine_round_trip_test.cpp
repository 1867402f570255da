// A raw tile cut on the sharer reaches the viewer's grid with its exact pixels.
#include "viewer/refine_tile_decode.h"

#include <gtest/gtest.h>

#include "host/refine_areas.h"

namespace varno::refine {
namespace {

using host::RawTile;

RawTile gradient_tile(std::uint32_t width, std::uint32_t height) {
  RawTile tile{wire::Bytes(std::size_t{width} * height * 4), 128, 64, width, height, 42, 4096};
  for (std::size_t i = 0; i < tile.pixels.size(); ++i) tile.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return tile;
}

TEST(RefineRoundTrip, BgraTileArrivesAsRgbaWithItsPlace) {
  share::TileEncoder encoder;
  share::TileDecoder decoder;
  for (auto [w, h] : {std::pair{64u, 64u}, {2048u, 64u}, {36u, 6u}, {1u, 1u}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const RawTile raw = gradient_tile(w, h);
    const auto wire = encode_tile(encoder, raw);
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->format(), 1);
    EXPECT_EQ(wire->display(), 0u);
    // The message travels length-delimited; decode it from its bytes as the receiver does.
    share::v1::RefineTile received;
    ASSERT_TRUE(received.ParseFromString(wire->SerializeAsString()));
    const auto tile = decode_tile(decoder, received);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->x, 128u);
    EXPECT_EQ(tile->y, 64u);
    EXPECT_EQ(tile->width, w);
    EXPECT_EQ(tile->height, h);
    EXPECT_EQ(tile->capture_ms, 42u);
    ASSERT_EQ(tile->pixels.size(), raw.pixels.size());
    for (std::size_t p = 0; p < raw.pixels.size(); p += 4) {
      ASSERT_EQ(tile->pixels[p], raw.pixels[p + 2]) << p;
      ASSERT_EQ(tile->pixels[p + 1], raw.pixels[p + 1]) << p;
      ASSERT_EQ(tile->pixels[p + 2], raw.pixels[p]) << p;
      ASSERT_EQ(tile->pixels[p + 3], 255) << p;
    }
  }
}

TEST(RefineRoundTrip, ViewerDropsTilesItRefuses) {
  share::TileEncoder encoder;
  share::TileDecoder decoder;
  auto wire = encode_tile(encoder, gradient_tile(64, 64));
  ASSERT_TRUE(wire);
  auto other_format = *wire;
  other_format.set_format(2);
  EXPECT_EQ(decode_tile(decoder, other_format), std::nullopt);
  auto too_wide = *wire;
  too_wide.set_width(2049);
  EXPECT_EQ(decode_tile(decoder, too_wide), std::nullopt);
  auto wrong_size = *wire;
  wrong_size.set_height(32);
  EXPECT_EQ(decode_tile(decoder, wrong_size), std::nullopt);
}

}  // namespace
}  // namespace varno::refine
