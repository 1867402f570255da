#include <gtest/gtest.h>

#include <cmath>

#include "media/color.h"
#include "test_pictures.h"
#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"

namespace varno::platform {
namespace {

using test_pictures::desktop_picture;

// NAL unit types after every start code of an access unit.
std::vector<int> nal_types(const Bytes& au) {
  std::vector<int> types;
  for (std::size_t i = 0; i + 3 < au.size(); ++i)
    if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) types.push_back(au[i + 3] & 0x1F);
  return types;
}

bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// PSNR over the R, G, B channels of a BGRA source and an RGBA decoded picture.
double psnr(const Picture& bgra, const DecodedPicture& rgba) {
  double sum = 0;
  const std::size_t pixels = std::size_t{bgra.width} * bgra.height;
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(bgra.pixels[i * 4 + 2 - c]) - double(rgba.rgba[i * 4 + c]);
      sum += d * d;
    }
  const double mse = sum / (pixels * 3.0);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

Bytes nv12_of(const Picture& p) {
  Bytes out;
  color::bgra_to_nv12(p, out);
  return out;
}

TEST(H264RoundTrip, DesktopPictureKeepsItsQualityAtFourMegabits) {
  auto encoder = open_h264_encoder(1920, 1080, 4'000'000);
  ASSERT_TRUE(encoder) << encoder.error();
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder) << decoder.error();
  // Someone types into a window: each picture adds a few marks to the last.
  Picture source = desktop_picture(1920, 1080);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    for (int mark = 0; mark < 4; ++mark) test_pictures::fill_rect(source, 300 + (i * 4 + mark) * 9, 700, 6, 10, 0xFF202020);
    auto units = (*encoder)->encode(nv12_of(source), static_cast<std::uint32_t>(i * 33), i == 0);
    ASSERT_TRUE(units) << units.error();
    ASSERT_EQ(units->size(), 1u);
    auto pictures = (*decoder)->decode(units->front());
    ASSERT_TRUE(pictures) << pictures.error();
    ASSERT_EQ(pictures->size(), 1u);
    // Cropped to the picture, not to the 1088 rows the stream codes.
    ASSERT_EQ(pictures->front().width, 1920u);
    ASSERT_EQ(pictures->front().height, 1080u);
    EXPECT_GE(psnr(source, pictures->front()), 35.0);
  }
}

TEST(H264Encoder, KeyFramesOnlyAtTheStartAndOnRequestWithParameterSets) {
  auto encoder = open_h264_encoder(320, 240, 4'000'000);
  ASSERT_TRUE(encoder) << encoder.error();
  const std::vector<bool> asked = {true, false, false, false, false, true, false, false};
  for (std::size_t i = 0; i < 300; ++i) {
    const bool ask = i < asked.size() && asked[i];
    // Big scene changes would tempt an encoder with scene cuts or a periodic key frame.
    auto units = (*encoder)->encode(nv12_of(desktop_picture(320, 240, static_cast<unsigned>(i * 97 + 1))),
                                    static_cast<std::uint32_t>(i * 33), ask);
    ASSERT_TRUE(units) << units.error();
    ASSERT_EQ(units->size(), 1u) << "picture " << i;
    const auto types = nal_types(units->front());
    EXPECT_EQ(contains_idr(units->front()), ask) << "picture " << i;
    EXPECT_EQ(has(types, 7) && has(types, 8), ask) << "picture " << i;
  }
}

TEST(H264Encoder, BitRateFollowsItsSetting) {
  auto encoder = open_h264_encoder(640, 480, 4'000'000);
  ASSERT_TRUE(encoder) << encoder.error();
  auto bytes_for_second = [&](std::uint32_t start) {
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < 30; ++i) {
      auto units = (*encoder)->encode(nv12_of(desktop_picture(640, 480, start + i)), (start + i) * 33, false);
      EXPECT_TRUE(units);
      if (units)
        for (const auto& u : *units) total += u.size();
    }
    return total;
  };
  (void)bytes_for_second(0);
  const std::size_t high = bytes_for_second(30);
  (*encoder)->set_bit_rate(1'040'000);
  EXPECT_EQ((*encoder)->bit_rate(), 1'040'000u);
  (*encoder)->set_bit_rate(1'060'000);
  EXPECT_EQ((*encoder)->bit_rate(), 1'040'000u);
  (*encoder)->set_bit_rate(500'000);
  EXPECT_EQ((*encoder)->bit_rate(), 500'000u);
  (void)bytes_for_second(60);
  const std::size_t low = bytes_for_second(90);
  EXPECT_LT(low * 3, high) << "high " << high << " low " << low;
}

TEST(H264Encoder, RefusesPicturesOfAnotherSize) {
  EXPECT_FALSE(open_h264_encoder(641, 480, 4'000'000));
  EXPECT_FALSE(open_h264_encoder(0, 0, 4'000'000));
  auto encoder = open_h264_encoder(64, 64, 4'000'000);
  ASSERT_TRUE(encoder);
  EXPECT_FALSE((*encoder)->encode(Bytes(100), 0, true));
}

TEST(H264Decoder, FollowsSizeChangesAndFeedsWithoutPictures) {
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder) << decoder.error();
  struct Size {
    std::uint32_t w, h;
  };
  for (Size s : {Size{320, 240}, Size{1366, 768}, Size{64, 34}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    auto encoder = open_h264_encoder(s.w, s.h, 4'000'000);
    ASSERT_TRUE(encoder) << encoder.error();
    auto first = (*encoder)->encode(nv12_of(desktop_picture(s.w, s.h, 1)), 0, true);
    auto second = (*encoder)->encode(nv12_of(desktop_picture(s.w, s.h, 2)), 33, false);
    ASSERT_TRUE(first && second);
    // A fed frame is decoded (the next refers to it) but hands out nothing.
    ASSERT_TRUE((*decoder)->feed(first->front()));
    auto pictures = (*decoder)->decode(second->front());
    ASSERT_TRUE(pictures) << pictures.error();
    ASSERT_EQ(pictures->size(), 1u);
    EXPECT_EQ(pictures->front().width, s.w);
    EXPECT_EQ(pictures->front().height, s.h);
    EXPECT_EQ(pictures->front().rgba.size(), std::size_t{s.w} * s.h * 4);
  }
}

TEST(H264Decoder, GarbageIsAFailureAndTheDecoderGoesOn) {
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder);
  const Bytes garbage = {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0x65, 1, 2, 3};
  auto bad = (*decoder)->decode(garbage);
  if (bad) {
    EXPECT_TRUE(bad->empty());
  }
  auto encoder = open_h264_encoder(128, 96, 4'000'000);
  ASSERT_TRUE(encoder);
  auto unit = (*encoder)->encode(nv12_of(desktop_picture(128, 96)), 0, true);
  ASSERT_TRUE(unit);
  auto pictures = (*decoder)->decode(unit->front());
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_EQ(pictures->size(), 1u);
}

}  // namespace
}  // namespace varno::platform
