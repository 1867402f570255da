#include "x11_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace varno::platform {
namespace {

TEST(X11Pixels, LayoutFollowsTheServersByteOrderAndMasks) {
  struct Case {
    const char* name;
    std::uint8_t byte_order;
    std::uint32_t red, green, blue;
    std::optional<X11PixelLayout> layout;
  };
  const Case cases[] = {
      {"least significant first", 0, 0xFF0000, 0xFF00, 0xFF, X11PixelLayout::blue_first},
      {"most significant first", 1, 0xFF0000, 0xFF00, 0xFF, X11PixelLayout::blue_last},
      {"red and blue swapped", 0, 0xFF, 0xFF00, 0xFF0000, std::nullopt},
      {"ten bits a colour", 0, 0x3FF00000, 0xFFC00, 0x3FF, std::nullopt},
      {"an unknown byte order", 2, 0xFF0000, 0xFF00, 0xFF, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(x11_pixel_layout(c.byte_order, c.red, c.green, c.blue), c.layout);
  }
}

// Pixels red 0x11 green 0x22 blue 0x33 and red 0xA1 green 0xB2 blue 0xC3 in turn, with junk in the unused byte;
// enough of them for the copy's wide steps and an odd tail.
TEST(X11Pixels, EitherLayoutGivesOpaqueBgra) {
  constexpr std::size_t pixels = 37;
  std::vector<std::uint8_t> expected, blue_first, blue_last;
  for (std::size_t i = 0; i < pixels; i += 2) {
    expected.insert(expected.end(), {0x33, 0x22, 0x11, 0xFF, 0xC3, 0xB2, 0xA1, 0xFF});
    blue_first.insert(blue_first.end(), {0x33, 0x22, 0x11, 0x7E, 0xC3, 0xB2, 0xA1, 0x00});
    blue_last.insert(blue_last.end(), {0x7E, 0x11, 0x22, 0x33, 0x00, 0xA1, 0xB2, 0xC3});
  }
  expected.resize(pixels * 4);
  std::vector<std::uint8_t> out(pixels * 4 + 4, 0x5A);
  copy_x11_pixels(blue_first.data(), out.data(), pixels, X11PixelLayout::blue_first);
  EXPECT_EQ(std::vector(out.begin(), out.begin() + pixels * 4), expected);
  copy_x11_pixels(blue_last.data(), out.data(), pixels, X11PixelLayout::blue_last);
  EXPECT_EQ(std::vector(out.begin(), out.begin() + pixels * 4), expected);
  // Nothing is written past the last pixel.
  EXPECT_EQ(std::vector(out.end() - 4, out.end()), std::vector<std::uint8_t>(4, 0x5A));
}

}  // namespace
}  // namespace varno::platform
