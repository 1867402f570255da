#include "snapshot/jpeg_snapshot.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <random>

namespace varno::snapshot {
namespace {

// A picture with detail, so that each quality of the ladder gives a different size.
wire::Bytes noisy_picture(std::uint32_t width, std::uint32_t height) {
  wire::Bytes rgba(std::size_t{width} * height * 4);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
  return rgba;
}

std::size_t size_at(int quality, const wire::Bytes& rgba, int width, int height) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(h, rgba.data(), width, 0, height, TJPF_RGBA, &out, &size, TJSAMP_420, quality, 0), 0);
  tjFree(out);
  tjDestroy(h);
  return size;
}

// Width and height of a JPEG that decodes whole.
std::pair<int, int> decoded_size(const wire::Bytes& jpeg) {
  tjhandle h = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colours = 0;
  EXPECT_EQ(tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colours), 0);
  wire::Bytes pixels(std::size_t(width) * height * 4);
  EXPECT_EQ(tjDecompress2(h, jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, TJPF_RGBA, 0), 0);
  tjDestroy(h);
  return {width, height};
}

TEST(JpegSnapshot, LadderKeepsWithinTheBudget) {
  const wire::Bytes picture = noisy_picture(96, 64);
  for (std::size_t step = 0; step < quality_ladder.size(); ++step) {
    const std::size_t fits = size_at(quality_ladder[step], picture, 96, 64);
    SCOPED_TRACE(quality_ladder[step]);
    ASSERT_TRUE(step == 0 || fits < size_at(quality_ladder[step - 1], picture, 96, 64));
    const auto jpeg = encode_jpeg(picture, 96, 64, static_cast<std::uint32_t>(fits));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->size(), fits) << "the best quality that fits";
    EXPECT_EQ(decoded_size(*jpeg), std::make_pair(96, 64));
  }
  const std::size_t smallest = size_at(quality_ladder.back(), picture, 96, 64);
  EXPECT_EQ(encode_jpeg(picture, 96, 64, static_cast<std::uint32_t>(smallest - 1)), std::nullopt);
  EXPECT_EQ(encode_jpeg(picture, 96, 64, 0), std::nullopt);
}

TEST(JpegSnapshot, MalformedPictures) {
  EXPECT_EQ(encode_jpeg(wire::Bytes(15), 2, 2, 100000), std::nullopt);
  const auto two_by_two = encode_jpeg(wire::Bytes(16, 200), 2, 2, 100000);
  ASSERT_TRUE(two_by_two.has_value());
  EXPECT_EQ(decoded_size(*two_by_two), std::make_pair(2, 2));
  EXPECT_EQ(encode_jpeg(wire::Bytes(17), 2, 2, 100000), std::nullopt);
  EXPECT_EQ(encode_jpeg({}, 0, 2, 100000), std::nullopt);
  EXPECT_EQ(encode_jpeg(wire::Bytes(4 * 65536), 65536, 1, 100000), std::nullopt);
  // 32768 × 32769 × 4 is 2^32 + 131072: a 32-bit product would take this buffer for the whole picture.
  EXPECT_EQ(encode_jpeg(wire::Bytes(131072), 32768, 32769, 100000), std::nullopt);
}

}  // namespace
}  // namespace varno::snapshot
