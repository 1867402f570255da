#include "protocol-share/control/refine_tile.h"

#include <gtest/gtest.h>
#include <qoi.h>
#include <zstd.h>

#include <cstdlib>

namespace varno::share {
namespace {

RgbTile gradient(std::uint32_t width, std::uint32_t height) {
  RgbTile t{width, height, wire::Bytes(std::size_t{width} * height * 3)};
  for (std::size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = static_cast<std::uint8_t>(i * 7 / 3);
  return t;
}

wire::Bytes qoi_image(const wire::Bytes& pixels, std::uint32_t width, std::uint32_t height, std::uint8_t channels) {
  const qoi_desc desc{.width = width, .height = height, .channels = channels, .colorspace = QOI_SRGB};
  int size = 0;
  void* image = qoi_encode(pixels.data(), &desc, &size);
  const auto* first = static_cast<const std::uint8_t*>(image);
  wire::Bytes out(first, first + size);
  std::free(image);
  return out;
}

wire::Bytes zstd_frame(const wire::Bytes& content, bool declare_size = true) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, declare_size ? 1 : 0);
  wire::Bytes out(ZSTD_compressBound(content.size()));
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  ZSTD_inBuffer i{content.data(), content.size(), 0};
  const std::size_t left = ZSTD_compressStream2(c, &o, &i, ZSTD_e_end);
  ZSTD_freeCCtx(c);
  EXPECT_EQ(left, 0u);
  out.resize(o.pos);
  return out;
}

v1::RefineTile tile_of(std::uint32_t width, std::uint32_t height, const wire::Bytes& data, std::int32_t format = 1) {
  v1::RefineTile t;
  t.set_width(width);
  t.set_height(height);
  t.set_format(format);
  t.set_data(data.data(), data.size());
  return t;
}

TEST(RefineTile, EncodedTileIsAcceptedWithItsPixels) {
  TileEncoder encoder;
  TileDecoder decoder;
  for (auto [w, h] : {std::pair{64u, 64u}, {1u, 1u}, {13u, 64u}, {512u, 256u}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const RgbTile original = gradient(w, h);
    auto tile = encoder.encode(original, 777, 128, 64);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->format(), refine_format_qoi_zstd);
    EXPECT_EQ(tile->display(), 0u);
    EXPECT_EQ(tile->capture_ms(), 777u);
    EXPECT_EQ(tile->x(), 128u);
    EXPECT_EQ(tile->y(), 64u);
    // The frame holds the QOI image of the pixels.
    const wire::Bytes image = qoi_image(original.pixels, w, h, 3);
    EXPECT_EQ(ZSTD_getFrameContentSize(tile->data().data(), tile->data().size()), image.size());
    auto accepted = decoder.accept(*tile);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->width, w);
    EXPECT_EQ(accepted->height, h);
    EXPECT_EQ(accepted->pixels, original.pixels);
  }
}

TEST(RefineTile, EncoderRefusesPixelsThatDoNotFit) {
  TileEncoder encoder;
  RgbTile short_pixels = gradient(8, 8);
  short_pixels.pixels.pop_back();
  EXPECT_EQ(encoder.encode(short_pixels, 0, 0, 0).error(), TileEncodeError::BadSize);
  EXPECT_EQ(encoder.encode(RgbTile{0, 8, {}}, 0, 0, 0).error(), TileEncodeError::BadSize);
}

TEST(RefineTile, ViewerAcceptanceTable) {
  const RgbTile rgb = gradient(16, 8);
  const wire::Bytes good_image = qoi_image(rgb.pixels, 16, 8, 3);
  auto patched = [&](std::size_t at, std::uint8_t value) {
    wire::Bytes image = good_image;
    image[at] = value;
    return image;
  };
  wire::Bytes rgba(16 * 8 * 4, 0x40);
  const wire::Bytes header(good_image.begin(), good_image.begin() + 14);
  const auto joined = [](wire::Bytes a, const wire::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const wire::Bytes marker = {0, 0, 0, 0, 0, 0, 0, 1};
  const wire::Bytes without_marker(good_image.begin(), good_image.end() - 8);
  // One run chunk of 62 pixels, twice, then 4 more: 128 pixels in three chunks.
  const wire::Bytes runs = joined(joined(header, wire::Bytes{0xfd, 0xfd, 0xc3}), marker);
  const wire::Bytes runs_past_the_end = joined(joined(header, wire::Bytes{0xfd, 0xfd, 0xc4}), marker);
  const wire::Bytes big_zeros(600'000, 0);  // more than 16 x 8 x 4 + 22, and more than the largest tile may take

  struct Case {
    const char* name;
    v1::RefineTile tile;
    std::optional<TileRejection> rejection;
    wire::Bytes pixels = {};  // of an accepted tile; empty for the gradient
  };
  const Case cases[] = {
      {"good", tile_of(16, 8, zstd_frame(good_image)), std::nullopt},
      {"good without a declared size", tile_of(16, 8, zstd_frame(good_image, false)), std::nullopt},
      {"colour space 1", tile_of(16, 8, zstd_frame(patched(13, 1))), std::nullopt},
      {"format 2", tile_of(16, 8, zstd_frame(good_image), 2), TileRejection::UnknownFormat},
      {"format 0", tile_of(16, 8, zstd_frame(good_image), 0), TileRejection::UnknownFormat},
      {"zero width", tile_of(0, 8, zstd_frame(good_image)), TileRejection::BadSize},
      {"131,073 pixels", tile_of(131'073, 1, zstd_frame(good_image)), TileRejection::BadSize},
      {"131,072 pixels pass the size check", tile_of(512, 256, wire::Bytes{1, 2, 3}), TileRejection::BadFrame},
      // 65,536 x 65,537 wraps to 65,536 in 32 bits, 65,536 x 65,536 to 0.
      {"product past 32 bits", tile_of(65'536, 65'537, zstd_frame(good_image)), TileRejection::BadSize},
      {"product of exactly 2^32", tile_of(65'536, 65'536, zstd_frame(good_image)), TileRejection::BadSize},
      {"not a zstd frame", tile_of(16, 8, good_image), TileRejection::BadFrame},
      {"empty data", tile_of(16, 8, {}), TileRejection::BadFrame},
      {"declares more than the bound", tile_of(16, 8, zstd_frame(big_zeros)), TileRejection::BadFrame},
      {"undeclared content past the bound", tile_of(16, 8, zstd_frame(big_zeros, false)), TileRejection::BadFrame},
      {"largest tile, bomb frame", tile_of(512, 256, zstd_frame(big_zeros)), TileRejection::BadFrame},
      {"largest tile, undeclared bomb", tile_of(512, 256, zstd_frame(big_zeros, false)), TileRejection::BadFrame},
      {"shorter than a header", tile_of(16, 8, zstd_frame(wire::Bytes(good_image.begin(), good_image.begin() + 13))),
       TileRejection::BadImage},
      {"header without a stream", tile_of(16, 8, zstd_frame(wire::Bytes(good_image.begin(), good_image.begin() + 14))),
       TileRejection::BadImage},
      {"wrong magic", tile_of(16, 8, zstd_frame(patched(0, 'Q'))), TileRejection::BadImage},
      {"width differs", tile_of(16, 8, zstd_frame(patched(7, 17))), TileRejection::BadImage},
      {"height differs", tile_of(16, 8, zstd_frame(patched(11, 9))), TileRejection::BadImage},
      {"tile size differs", tile_of(8, 16, zstd_frame(good_image)), TileRejection::BadImage},
      {"4 channels", tile_of(16, 8, zstd_frame(qoi_image(rgba, 16, 8, 4))), TileRejection::BadImage},
      {"colour space 2", tile_of(16, 8, zstd_frame(patched(13, 2))), TileRejection::BadImage},
      {"header and 8 junk bytes", tile_of(16, 8, zstd_frame(joined(header, wire::Bytes(8, 0x5a)))),
       TileRejection::BadImage},
      {"header and the end marker", tile_of(16, 8, zstd_frame(joined(header, marker))), TileRejection::BadImage},
      {"chunks without the end marker", tile_of(16, 8, zstd_frame(without_marker)), TileRejection::BadImage},
      {"a wrong end marker", tile_of(16, 8, zstd_frame(patched(good_image.size() - 1, 2))),
       TileRejection::BadImage},
      {"bytes after the end marker", tile_of(16, 8, zstd_frame(joined(good_image, wire::Bytes{0}))),
       TileRejection::BadImage},
      {"chunks cut short before the marker",
       tile_of(16, 8, zstd_frame(joined(wire::Bytes(without_marker.begin(), without_marker.end() - 3), marker))),
       TileRejection::BadImage},
      {"runs of exactly the tile's pixels", tile_of(16, 8, zstd_frame(runs)), std::nullopt, wire::Bytes(16 * 8 * 3, 0)},
      {"a run past the tile's pixels", tile_of(16, 8, zstd_frame(runs_past_the_end)), TileRejection::BadImage},
  };
  TileDecoder decoder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decoder.accept(c.tile);
    if (c.rejection) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), *c.rejection);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->pixels, c.pixels.empty() ? rgb.pixels : c.pixels);
    }
  }
}

}  // namespace
}  // namespace varno::share
