#include "viewer/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

namespace varno::shrink {
namespace {

using Weights = std::vector<std::uint32_t>;

TEST(BoxWeights, Examples) {
  struct Case {
    const char* name;
    std::uint32_t source, destination;
    std::vector<WeightEntry> table;
  };
  const Case cases[] = {
      {"4 to 2", 4, 2, {{0, {8192, 8192}}, {2, {8192, 8192}}}},
      {"3 to 2", 3, 2, {{0, {10923, 5461}}, {1, {5461, 10923}}}},
      {"7 to 3", 7, 3, {{0, {7022, 7021, 2341}}, {2, {4681, 7022, 4681}}, {4, {2341, 7022, 7021}}}},
      {"10 to 1", 10, 1, {{0, {1638, 1638, 1638, 1638, 1638, 1638, 1638, 1638, 1638, 1642}}}},
      {"same length", 3, 3, {{0, {16384}}, {1, {16384}}, {2, {16384}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box_weights(c.source, c.destination), c.table);
  }
}

TEST(BoxWeights, EveryEntryTotalsOneAndStaysInside) {
  for (std::uint32_t s : {1u, 2u, 5u, 17u, 1080u, 1920u, 3841u, 8192u})
    for (std::uint32_t d : {1u, 2u, 3u, 7u, 33u, 540u, 960u, 1079u}) {
      if (d > s) continue;
      SCOPED_TRACE(testing::Message() << s << " to " << d);
      for (const auto& e : box_weights(s, d)) {
        ASSERT_EQ(std::accumulate(e.weights.begin(), e.weights.end(), std::uint64_t{0}), weight_one);
        ASSERT_LE(e.first + e.weights.size(), s);
      }
    }
}

media::Picture gray_picture(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> values) {
  media::Picture p{wire::Bytes(std::size_t{w} * h * 4), w, h};
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
    for (int c = 0; c < 4; ++c) p.pixels[i * 4 + c] = values[i];
  return p;
}

TEST(ShrinkPicture, HalvesRoundUpAtEachPass) {
  // 4 × 4, the top-left 2 × 2 block 10, 11 over 20, 21: rows give 11 and 21, then (11 + 21 + 1) / 2 = 16.
  const media::Picture p = gray_picture(4, 4, {10, 11, 0, 0, 20, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const media::Picture half = shrink_picture(p, 2, 2);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 2u);
  EXPECT_EQ(half.pixels, (wire::Bytes{16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  const media::Picture row = shrink_picture(gray_picture(2, 1, {10, 11}), 1, 1);
  EXPECT_EQ(row.pixels, (wire::Bytes{11, 11, 11, 11}));
}

TEST(ShrinkPicture, UnchangedCopyUnlessItShrinks) {
  const media::Picture p = gray_picture(4, 3, std::vector<std::uint8_t>(12, 7));
  media::Picture short_buffer = p;
  short_buffer.pixels.pop_back();
  struct Case {
    const char* name;
    media::Picture picture;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"same size", p, 4, 3},
      {"wider", p, 5, 3},
      {"taller", p, 4, 4},
      {"zero width", p, 0, 2},
      {"zero height", p, 2, 0},
      {"buffer one byte short", short_buffer, 2, 2},
      // A 32-bit product of these sizes wraps to 0 and would pass an empty buffer.
      {"sizes that wrap in 32 bits", media::Picture{{}, 0x10000, 0x4000}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shrink_picture(c.picture, c.w, c.h), c.picture);
  }
}

TEST(ShrinkPicture, KeepingTheWidthFiltersOnlyTheColumns) {
  const media::Picture p = gray_picture(3, 4, {1, 2, 3, 10, 20, 30, 100, 101, 102, 200, 255, 0});
  const media::Picture out = shrink_picture(p, 3, 2);
  // Each output row is the rounded mean of two input rows; the horizontal pass copies exactly.
  EXPECT_EQ(out, gray_picture(3, 2, {6, 11, 17, 150, 178, 51}));
}

// The two passes written out weight by weight, as a check on the row loops.
TEST(ShrinkPicture, MatchesTheTwoPassesOnNoise) {
  for (auto [w, h, nw, nh] : {std::array{23u, 9u, 7u, 4u}, {64u, 5u, 20u, 5u}, {5u, 31u, 5u, 3u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h << " to " << nw << "x" << nh);
    std::mt19937 rng(w + h);
    media::Picture p{wire::Bytes(std::size_t{w} * h * 4), w, h};
    for (auto& b : p.pixels) b = static_cast<std::uint8_t>(rng());
    const auto across = box_weights(w, nw), down = box_weights(h, nh);
    wire::Bytes between(std::size_t{nw} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c) {
          std::uint32_t acc = 0;
          for (std::size_t k = 0; k < across[x].weights.size(); ++k)
            acc += across[x].weights[k] * p.pixels[(y * w + across[x].first + k) * 4 + c];
          between[(y * nw + x) * 4 + c] = static_cast<std::uint8_t>(std::min((acc + 8192) >> 14, 255u));
        }
    const media::Picture out = shrink_picture(p, nw, nh);
    ASSERT_EQ(out.pixels.size(), std::size_t{nw} * nh * 4);
    for (std::uint32_t y = 0; y < nh; ++y)
      for (std::size_t i = 0; i < std::size_t{nw} * 4; ++i) {
        std::uint32_t acc = 0;
        for (std::size_t k = 0; k < down[y].weights.size(); ++k)
          acc += down[y].weights[k] * between[(down[y].first + k) * nw * 4 + i];
        ASSERT_EQ(out.pixels[y * nw * 4 + i], std::min((acc + 8192) >> 14, 255u)) << y << " " << i;
      }
  }
}

TEST(ShrinkPicture, TenRowsToOne) {
  const media::Picture p = gray_picture(1, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255});
  // Only the last row counts, with its weight of 1642: (1642 × 255 + 8192) >> 14 = 26.
  EXPECT_EQ(shrink_picture(p, 1, 1).pixels, (wire::Bytes{26, 26, 26, 26}));
}

TEST(BoxWeights, LargeRatiosStillTotalOne) {
  // 1080 to 3: each of the 360 weights rounds to 46, 176 too many in all, more than one weight can give back.
  const auto table = box_weights(1080, 3);
  for (const auto& e : table) {
    EXPECT_EQ(std::accumulate(e.weights.begin(), e.weights.end(), std::uint64_t{0}), weight_one);
    EXPECT_EQ(e.weights.size(), 360u);
    EXPECT_EQ(std::count(e.weights.begin(), e.weights.end(), 46u), 356);
  }
}

TEST(ShrinkPicture, FlatColourStaysFlat) {
  struct Case {
    const char* name;
    std::uint32_t w, h, new_w, new_h;
  };
  const Case cases[] = {
      {"97 x 61 to 13 x 7", 97, 61, 13, 7}, {"ratio 360", 1080, 4, 3, 1}, {"to one pixel", 1920, 2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    media::Picture p{wire::Bytes(std::size_t{c.w} * c.h * 4), c.w, c.h};
    const std::uint8_t colour[4] = {200, 13, 254, 1};
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = colour[i % 4];
    const media::Picture out = shrink_picture(p, c.new_w, c.new_h);
    ASSERT_EQ(out.pixels.size(), std::size_t{c.new_w} * c.new_h * 4);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) ASSERT_EQ(out.pixels[i], colour[i % 4]) << i;
  }
}

}  // namespace
}  // namespace varno::shrink
