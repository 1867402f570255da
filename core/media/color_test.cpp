#include "media/color.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace varno::color {
namespace {

media::Picture solid_bgra(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> bgra) {
  media::Picture p{wire::Bytes(std::size_t{w} * h * 4), w, h};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = bgra[i % 4];
  return p;
}

media::Picture random_picture(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  media::Picture p{wire::Bytes(std::size_t{w} * h * 4), w, h};
  for (auto& b : p.pixels) b = static_cast<std::uint8_t>(rng());
  return p;
}

TEST(BgraToNv12, ColoursOfTheStandard) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> rgb;
    std::array<int, 3> yuv;
  };
  const Case cases[] = {
      {"black", {0, 0, 0}, {16, 128, 128}},     {"white", {255, 255, 255}, {235, 128, 128}},
      {"red", {255, 0, 0}, {63, 102, 240}},     {"green", {0, 255, 0}, {172, 42, 26}},
      {"blue", {0, 0, 255}, {32, 240, 118}},    {"grey", {128, 128, 128}, {126, 128, 128}},
  };
  // 2 pixels wide goes pixel by pixel, 80 through the vector steps of both widths as well.
  for (const std::uint32_t w : {2u, 80u})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " " << w);
      wire::Bytes nv12;
      bgra_to_nv12(solid_bgra(w, 2, {c.rgb[2], c.rgb[1], c.rgb[0], 7}), nv12);
      ASSERT_EQ(nv12.size(), 3 * w);
      for (std::size_t i = 0; i < 2 * w; ++i) ASSERT_EQ(nv12[i], c.yuv[0]);
      for (std::size_t i = 2 * w; i < 3 * w; i += 2) {
        ASSERT_EQ(nv12[i], c.yuv[1]);
        ASSERT_EQ(nv12[i + 1], c.yuv[2]);
      }
    }
}

// The conversion written pixel by pixel, as a check on the row loops and their offsets.
TEST(BgraToNv12, MatchesThePerPixelFormulaOnOddAndEvenSizes) {
  for (auto [w, h] : {std::pair{7u, 5u}, {64u, 6u}, {1u, 3u}, {33u, 2u}, {83u, 3u}, {1920u, 4u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const media::Picture p = random_picture(w, h, w * 31 + h);
    wire::Bytes nv12;
    bgra_to_nv12(p, nv12);
    ASSERT_EQ(nv12.size(), 3 * std::size_t{w} * h / 2);
    auto px = [&](std::uint32_t x, std::uint32_t y, int c) { return int{p.pixels[(y * w + x) * 4 + c]}; };
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(nv12[y * w + x], ((47 * px(x, y, 2) + 157 * px(x, y, 1) + 16 * px(x, y, 0) + 128) >> 8) + 16);
    for (std::uint32_t m = 0; m < h / 2; ++m)
      for (std::uint32_t j = 0; j < w / 2; ++j) {
        auto mean = [&](int c) {
          return (px(2 * j, 2 * m, c) + px(2 * j + 1, 2 * m, c) + px(2 * j, 2 * m + 1, c) +
                  px(2 * j + 1, 2 * m + 1, c) + 2) >> 2;
        };
        const int r = mean(2), g = mean(1), b = mean(0);
        ASSERT_EQ(nv12[w * h + m * w + 2 * j], ((-26 * r - 86 * g + 112 * b + 128) >> 8) + 128);
        ASSERT_EQ(nv12[w * h + m * w + 2 * j + 1], ((112 * r - 102 * g - 10 * b + 128) >> 8) + 128);
      }
  }
}

TEST(BgraToNv12, BytesNoPixelMapsToKeepTheirValue) {
  // 3 × 3: 9 luma bytes, one chroma pair, then the unused last byte of the chroma row and the odd tail.
  wire::Bytes nv12(13, 0xAB);
  bgra_to_nv12(solid_bgra(3, 3, {0, 0, 0, 0}), nv12);
  ASSERT_EQ(nv12.size(), 13u);
  EXPECT_EQ(nv12[9], 128);
  EXPECT_EQ(nv12[10], 128);
  EXPECT_EQ(nv12[11], 0xAB);
  EXPECT_EQ(nv12[12], 0xAB);

  wire::Bytes grown(10, 0xAB);
  bgra_to_nv12(solid_bgra(3, 3, {0, 0, 0, 0}), grown);
  EXPECT_EQ(grown[11], 0);
  EXPECT_EQ(grown[12], 0);
}

TEST(BgraToNv12, ShortBufferGivesNothing) {
  media::Picture p = solid_bgra(4, 4, {1, 2, 3, 4});
  p.pixels.pop_back();
  wire::Bytes nv12(24, 1);
  bgra_to_nv12(p, nv12);
  EXPECT_TRUE(nv12.empty());
  // Sizes whose product does not fit 32 bits must not wrap into a small buffer.
  bgra_to_nv12(media::Picture{wire::Bytes(16), 0x10000, 0x10000}, nv12);
  EXPECT_TRUE(nv12.empty());
}

TEST(HalfSize, FiveByThreeUsesTheTopLeftFourByTwo) {
  media::Picture source = random_picture(5, 3, 1);
  media::Picture half{wire::Bytes(100, 9), 0, 0};
  half_size(source, half);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  ASSERT_EQ(half.pixels.size(), 8u);
  for (int x = 0; x < 2; ++x)
    for (int c = 0; c < 4; ++c) {
      auto s = [&](int sx, int sy) { return int{source.pixels[(sy * 5 + sx) * 4 + c]}; };
      EXPECT_EQ(half.pixels[x * 4 + c], (s(2 * x, 0) + s(2 * x + 1, 0) + s(2 * x, 1) + s(2 * x + 1, 1) + 2) >> 2);
    }
}

TEST(HalfSize, HalvesRoundUp) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> block;
    std::uint8_t mean;
  };
  const Case cases[] = {{"one quarter", {0, 0, 0, 1}, 0}, {"one half", {0, 0, 1, 1}, 1}, {"three", {0, 1, 1, 1}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pixels (0,0), (1,0), (0,1), (1,1), every channel alike, alpha included.
    media::Picture p{wire::Bytes(16), 2, 2};
    for (int i = 0; i < 4; ++i)
      for (int ch = 0; ch < 4; ++ch) p.pixels[i * 4 + ch] = c.block[i];
    media::Picture half;
    half_size(p, half);
    EXPECT_EQ(half.pixels, wire::Bytes(4, c.mean));
  }
}

TEST(HalfSize, ShortBufferGivesAnEmptyPicture) {
  media::Picture half;
  half_size(media::Picture{wire::Bytes(15), 2, 2}, half);
  EXPECT_EQ(half, (media::Picture{{}, 0, 0}));
}

struct Plane {
  wire::Bytes luma;
  wire::Bytes chroma;
};

Nv12View view_of(const Plane& p, std::uint64_t luma_stride, std::uint64_t chroma_stride, std::uint32_t w,
                 std::uint32_t h) {
  return {p.luma, p.chroma, luma_stride, chroma_stride, w, h};
}

TEST(Nv12ToRgba, ColoursOfTheStandard) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> yuv;
    wire::Bytes rgba;
  };
  const Case cases[] = {
      {"black", {16, 128, 128}, {0, 0, 0, 255}},
      {"white", {235, 128, 128}, {255, 255, 255, 255}},
      {"red", {63, 102, 240}, {255, 1, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Plane p{wire::Bytes(1, c.yuv[0]), wire::Bytes{c.yuv[1], c.yuv[2]}};
    EXPECT_EQ(nv12_to_rgba(view_of(p, 1, 2, 1, 1)), c.rgba);
  }
}

TEST(Nv12ToRgba, MatchesThePerPixelFormulaWithPaddedStrides) {
  for (auto [w, h] : {std::pair{7u, 5u}, {16u, 4u}, {1u, 1u}, {2u, 3u}, {83u, 3u}, {96u, 2u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const std::uint64_t ls = w + 3, cs = w + w % 2 + 5;
    std::mt19937 rng(w * 7 + h);
    Plane p{wire::Bytes((h - 1) * ls + w), wire::Bytes(((h + 1) / 2 - 1) * cs + w + w % 2)};
    for (auto& b : p.luma) b = static_cast<std::uint8_t>(rng());
    for (auto& b : p.chroma) b = static_cast<std::uint8_t>(rng());
    const auto rgba = nv12_to_rgba(view_of(p, ls, cs, w, h));
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size(), std::size_t{w} * h * 4);
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const int Y = p.luma[y * ls + x], U = p.chroma[y / 2 * cs + x / 2 * 2] - 128,
                  V = p.chroma[y / 2 * cs + x / 2 * 2 + 1] - 128, c = 298 * Y - 4640;
        const std::uint8_t* o = rgba->data() + (y * w + x) * 4;
        ASSERT_EQ(o[0], clamp((c + 459 * V) >> 8));
        ASSERT_EQ(o[1], clamp((c - 55 * U - 136 * V) >> 8));
        ASSERT_EQ(o[2], clamp((c + 541 * U) >> 8));
        ASSERT_EQ(o[3], 255);
      }
  }
}

// Every combination of Y, U and V once, in four quarters of V: 4096 × 1024 pixels each, each 8 × 8 block of
// chroma pairs one (U, V) and its 256 pixels every Y.
class Nv12EveryInput : public testing::TestWithParam<int> {};

TEST_P(Nv12EveryInput, MatchesTheFormula) {
  constexpr std::uint32_t w = 4096, h = 1024;
  const int v_from = GetParam() * 64;
  Plane p{wire::Bytes(std::size_t{w} * h), wire::Bytes(std::size_t{w} * h / 2)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      p.luma[std::size_t{y} * w + x] =
          static_cast<std::uint8_t>(4 * ((x / 2) % 8 + 8 * ((y / 2) % 8)) + x % 2 + 2 * (y % 2));
  for (std::uint32_t m = 0; m < h / 2; ++m)
    for (std::uint32_t j = 0; j < w / 2; ++j) {
      p.chroma[std::size_t{m} * w + 2 * j] = static_cast<std::uint8_t>(j / 8);
      p.chroma[std::size_t{m} * w + 2 * j + 1] = static_cast<std::uint8_t>(v_from + m / 8);
    }
  const auto rgba = nv12_to_rgba(view_of(p, w, w, w, h));
  ASSERT_TRUE(rgba);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    const std::size_t x = i % w, y = i / w, pair = y / 2 * w + x / 2 * 2;
    const int Y = p.luma[i], U = p.chroma[pair] - 128, V = p.chroma[pair + 1] - 128, c = 298 * Y - 4640;
    const std::uint8_t* o = rgba->data() + 4 * i;
    wrong += o[0] != std::clamp((c + 459 * V) >> 8, 0, 255) ||
             o[1] != std::clamp((c - 55 * U - 136 * V) >> 8, 0, 255) ||
             o[2] != std::clamp((c + 541 * U) >> 8, 0, 255) || o[3] != 255;
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(QuartersOfV, Nv12EveryInput, testing::Range(0, 4));

TEST(Nv12ToRgba, OddHeightUsesTheLastChromaRowForTheLastRowAlone) {
  // 2 × 3: chroma row 0 grey, chroma row 1 (serving row 2 only) red.
  const Plane p{wire::Bytes{16, 16, 16, 16, 63, 63}, wire::Bytes{128, 128, 102, 240}};
  const auto rgba = nv12_to_rgba(view_of(p, 2, 2, 2, 3));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(wire::Bytes(rgba->begin(), rgba->begin() + 16),
            (wire::Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  EXPECT_EQ(wire::Bytes(rgba->begin() + 16, rgba->end()), (wire::Bytes{255, 1, 0, 255, 255, 1, 0, 255}));
}

TEST(Nv12ToRgba, RefusesWhatDoesNotFit) {
  const Plane big{wire::Bytes(1 << 20), wire::Bytes(1 << 20)};
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::uint64_t ls, cs;
    bool ok;
  };
  const Case cases[] = {
      {"small", 5, 3, 5, 6, true},
      {"widest", 8192, 1, 8192, 8192, true},
      {"too wide", 8193, 1, 8193, 8194, false},
      {"zero width", 0, 1, 8, 8, false},
      {"zero height", 1, 0, 8, 8, false},
      {"too many pixels", 7681, 4321, 7681, 7682, false},
      {"luma stride below width", 5, 3, 4, 6, false},
      {"odd width needs even chroma stride", 5, 3, 5, 5, false},
      {"stride overflows", 4, 3, std::uint64_t{1} << 63, 4, false},
      {"chroma stride overflows", 4, 5, 4, ~std::uint64_t{0} / 2 + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nv12_to_rgba(view_of(big, c.ls, c.cs, c.w, c.h)).has_value(), c.ok);
  }
}

TEST(Nv12ToRgba, RefusesPlanesShorterThanTheirRows) {
  // 5 × 3 with strides 8: luma needs 2 × 8 + 5 = 21 bytes, chroma (2 − 1) × 8 + 6 = 14.
  EXPECT_TRUE(nv12_to_rgba(view_of(Plane{wire::Bytes(21), wire::Bytes(14)}, 8, 8, 5, 3)));
  EXPECT_FALSE(nv12_to_rgba(view_of(Plane{wire::Bytes(20), wire::Bytes(14)}, 8, 8, 5, 3)));
  EXPECT_FALSE(nv12_to_rgba(view_of(Plane{wire::Bytes(21), wire::Bytes(13)}, 8, 8, 5, 3)));
}

}  // namespace
}  // namespace varno::color
