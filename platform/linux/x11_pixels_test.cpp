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

// Two pixels, red 0x11 green 0x22 blue 0x33 and red 0xA1 green 0xB2 blue 0xC3, with junk in the unused byte.
TEST(X11Pixels, EitherLayoutGivesOpaqueBgra) {
  const std::vector<std::uint8_t> expected = {0x33, 0x22, 0x11, 0xFF, 0xC3, 0xB2, 0xA1, 0xFF};
  const std::vector<std::uint8_t> blue_first = {0x33, 0x22, 0x11, 0x7E, 0xC3, 0xB2, 0xA1, 0x00};
  const std::vector<std::uint8_t> blue_last = {0x7E, 0x11, 0x22, 0x33, 0x00, 0xA1, 0xB2, 0xC3};
  std::vector<std::uint8_t> out(8);
  copy_x11_pixels(blue_first.data(), out.data(), 2, X11PixelLayout::blue_first);
  EXPECT_EQ(out, expected);
  copy_x11_pixels(blue_last.data(), out.data(), 2, X11PixelLayout::blue_last);
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace varno::platform
