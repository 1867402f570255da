#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "media/color.h"
#include "test_pictures.h"
#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"

namespace varno::platform {
namespace {

using test_pictures::desktop_picture;

// NAL unit types after every start code of an access unit.
std::vector<int> nal_types(const wire::Bytes& au) {
  std::vector<int> types;
  for (std::size_t i = 0; i + 3 < au.size(); ++i)
    if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) types.push_back(au[i + 3] & 0x1F);
  return types;
}

bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// PSNR over the R, G, B channels of a BGRA source and an RGBA decoded picture.
double psnr(const media::Picture& bgra, const DecodedPicture& rgba) {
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

wire::Bytes nv12_of(const media::Picture& p) {
  wire::Bytes out;
  color::bgra_to_nv12(p, out);
  return out;
}

TEST(H264RoundTrip, DesktopPictureKeepsItsQualityAtFourMegabits) {
  auto encoder = open_h264_encoder(1920, 1080, 4'000'000);
  ASSERT_TRUE(encoder) << text(encoder.error());
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder) << text(decoder.error());
  // Someone types into a window: each picture adds a few marks to the last.
  media::Picture source = desktop_picture(1920, 1080);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    for (int mark = 0; mark < 4; ++mark) test_pictures::fill_rect(source, 300 + (i * 4 + mark) * 9, 700, 6, 10, 0xFF202020);
    auto units = (*encoder)->encode(nv12_of(source), static_cast<std::uint32_t>(i * 33), i == 0);
    ASSERT_TRUE(units) << text(units.error());
    ASSERT_EQ(units->size(), 1u);
    auto pictures = (*decoder)->decode(units->front());
    ASSERT_TRUE(pictures) << text(pictures.error());
    ASSERT_EQ(pictures->size(), 1u);
    // Cropped to the picture, not to the 1088 rows the stream codes.
    ASSERT_EQ(pictures->front().width, 1920u);
    ASSERT_EQ(pictures->front().height, 1080u);
    EXPECT_GE(psnr(source, pictures->front()), 35.0);
  }
}

TEST(H264Encoder, KeyFramesOnlyAtTheStartAndOnRequestWithParameterSets) {
  auto encoder = open_h264_encoder(320, 240, 4'000'000);
  ASSERT_TRUE(encoder) << text(encoder.error());
  const std::vector<bool> asked = {true, false, false, false, false, true, false, false};
  for (std::size_t i = 0; i < 300; ++i) {
    const bool ask = i < asked.size() && asked[i];
    // Big scene changes would tempt an encoder with scene cuts or a periodic key frame.
    auto units = (*encoder)->encode(nv12_of(desktop_picture(320, 240, static_cast<unsigned>(i * 97 + 1))),
                                    static_cast<std::uint32_t>(i * 33), ask);
    ASSERT_TRUE(units) << text(units.error());
    ASSERT_EQ(units->size(), 1u) << "picture " << i;
    const auto types = nal_types(units->front());
    EXPECT_EQ(contains_idr(units->front()), ask) << "picture " << i;
    EXPECT_EQ(has(types, 7) && has(types, 8), ask) << "picture " << i;
  }
}

TEST(H264Encoder, BitRateFollowsItsSetting) {
  auto encoder = open_h264_encoder(640, 480, 4'000'000);
  ASSERT_TRUE(encoder) << text(encoder.error());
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
  EXPECT_FALSE((*encoder)->encode(wire::Bytes(100), 0, true));
}

TEST(H264Decoder, FollowsSizeChangesAndFeedsWithoutPictures) {
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder) << text(decoder.error());
  struct Size {
    std::uint32_t w, h;
  };
  for (Size s : {Size{320, 240}, Size{1366, 768}, Size{64, 34}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    auto encoder = open_h264_encoder(s.w, s.h, 4'000'000);
    ASSERT_TRUE(encoder) << text(encoder.error());
    auto first = (*encoder)->encode(nv12_of(desktop_picture(s.w, s.h, 1)), 0, true);
    auto second = (*encoder)->encode(nv12_of(desktop_picture(s.w, s.h, 2)), 33, false);
    ASSERT_TRUE(first && second);
    // A fed frame is decoded (the next refers to it) but hands out nothing.
    ASSERT_TRUE((*decoder)->feed(first->front()));
    auto pictures = (*decoder)->decode(second->front());
    ASSERT_TRUE(pictures) << text(pictures.error());
    ASSERT_EQ(pictures->size(), 1u);
    EXPECT_EQ(pictures->front().width, s.w);
    EXPECT_EQ(pictures->front().height, s.h);
    EXPECT_EQ(pictures->front().rgba.size(), std::size_t{s.w} * s.h * 4);
  }
}

TEST(H264Decoder, GarbageIsAFailureAndTheDecoderGoesOn) {
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder);
  const wire::Bytes garbage = {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0x65, 1, 2, 3};
  auto bad = (*decoder)->decode(garbage);
  if (bad) {
    EXPECT_TRUE(bad->empty());
  }
  auto encoder = open_h264_encoder(128, 96, 4'000'000);
  ASSERT_TRUE(encoder);
  auto unit = (*encoder)->encode(nv12_of(desktop_picture(128, 96)), 0, true);
  ASSERT_TRUE(unit);
  auto pictures = (*decoder)->decode(unit->front());
  ASSERT_TRUE(pictures) << text(pictures.error());
  EXPECT_EQ(pictures->size(), 1u);
}

// Bits of one NAL unit, with emulation prevention when it is written out.
class NalWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void ue(std::uint32_t value) {  // unsigned Exp-Golomb
    const std::uint64_t coded = std::uint64_t{value} + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    bits(0, length);
    bits(static_cast<std::uint32_t>(coded), length + 1);
  }
  wire::Bytes unit(std::uint8_t header) {
    bit(1);  // the stop bit, then zeros to the byte's end
    while (used_ != 0) bit(0);
    wire::Bytes out = {0, 0, 0, 1, header};
    int zeros = 0;
    for (std::uint8_t b : payload_) {
      if (zeros == 2 && b <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  void bit(std::uint32_t b) {
    if (used_ == 0) payload_.push_back(0);
    payload_.back() |= static_cast<std::uint8_t>(b << (7 - used_));
    used_ = (used_ + 1) % 8;
  }
  wire::Bytes payload_;
  int used_ = 0;
};

// A baseline stream that declares a picture of the size: its parameter sets and the start of a key slice.
wire::Bytes stream_declaring(std::uint32_t width_mbs, std::uint32_t height_mbs) {
  NalWriter sps;
  sps.bits(66, 8);  // baseline profile
  sps.bits(0, 8);
  sps.bits(51, 8);  // level 5.1
  sps.ue(0);        // parameter set id
  sps.ue(0);        // log2 of the largest frame number, less 4
  sps.ue(2);        // picture order from the frame number
  sps.ue(1);        // reference frames
  sps.bits(0, 1);
  sps.ue(width_mbs - 1);
  sps.ue(height_mbs - 1);
  sps.bits(1, 1);  // frames only
  sps.bits(1, 1);
  sps.bits(0, 1);  // no cropping
  sps.bits(0, 1);  // no usability information
  NalWriter pps;
  pps.ue(0);
  pps.ue(0);
  pps.bits(0, 2);  // CAVLC, no field order
  pps.ue(0);       // one slice group
  pps.ue(0);
  pps.ue(0);
  pps.bits(0, 3);  // no weighted prediction
  pps.bits(0b1, 1);  // init QP less 26: se(0)
  pps.bits(0b1, 1);  // init QS less 26: se(0)
  pps.bits(0b1, 1);  // chroma QP offset: se(0)
  pps.bits(0b100, 3);  // deblocking control present, no constrained intra, no redundant count
  NalWriter slice;
  slice.ue(0);  // first macroblock
  slice.ue(7);  // I slice
  slice.ue(0);  // parameter set id
  slice.bits(0, 4);  // frame number
  slice.ue(0);       // key picture id
  slice.bits(0, 2);  // reference marking
  slice.bits(0b1, 1);  // QP delta: se(0)
  slice.ue(1);         // no deblocking
  slice.ue(25);        // a PCM macroblock, cut short
  wire::Bytes out = sps.unit(0x67);
  for (const wire::Bytes& unit : {pps.unit(0x68), slice.unit(0x65)}) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// What libav logs meanwhile.
struct LibavLog {
  LibavLog() {
    std::lock_guard lock(mutex());
    text().clear();
    av_log_set_callback([](void*, int, const char* format, va_list args) {
      char line[512];
      std::vsnprintf(line, sizeof line, format, args);
      std::lock_guard lock(mutex());
      text() += line;
    });
  }
  ~LibavLog() { av_log_set_callback(av_log_default_callback); }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& text() {
    static std::string t;
    return t;
  }
  std::string seen() const {
    std::lock_guard lock(mutex());
    return text();
  }
};

// A peer's stream that declares a picture past the largest the colour conversion takes is refused before its
// picture is allocated, and the decoder goes on with ordinary frames.
TEST(H264Decoder, RefusesPicturesLargerThanTheConversionTakes) {
  auto decoder = open_h264_decoder();
  ASSERT_TRUE(decoder);
  {
    LibavLog log;
    // 16,000 x 8,000: 128 million pixels, past 7680 x 4320 and within what the stream's syntax allows.
    const auto huge = (*decoder)->decode(stream_declaring(1000, 500));
    if (huge) EXPECT_TRUE(huge->empty());
    EXPECT_NE(log.seen().find("exceeds specified max pixel count"), std::string::npos) << log.seen();
  }
  auto encoder = open_h264_encoder(128, 96, 4'000'000);
  ASSERT_TRUE(encoder);
  auto unit = (*encoder)->encode(nv12_of(desktop_picture(128, 96)), 0, true);
  ASSERT_TRUE(unit);
  auto pictures = (*decoder)->decode(unit->front());
  ASSERT_TRUE(pictures) << text(pictures.error());
  EXPECT_EQ(pictures->size(), 1u);
}

}  // namespace
}  // namespace varno::platform
