#include "x11_pixels.h"

#include <bit>
#include <cstring>

namespace varno::platform {

std::optional<X11PixelLayout> x11_pixel_layout(std::uint8_t image_byte_order, std::uint32_t red_mask,
                                               std::uint32_t green_mask, std::uint32_t blue_mask) {
  if (red_mask != 0xFF0000u || green_mask != 0xFF00u || blue_mask != 0xFFu) return std::nullopt;
  if (image_byte_order == 0) return X11PixelLayout::blue_first;
  if (image_byte_order == 1) return X11PixelLayout::blue_last;
  return std::nullopt;
}

void copy_x11_pixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels, X11PixelLayout layout) {
  // Whole pixels as 32-bit words: the loops have no branch and no byte stores, so the compiler turns them into
  // vector code, and the copy of a full screen keeps pace with memcpy instead of dominating the capture.
  // The words are read in the host's byte order; the fourth byte in memory is the top one.
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint32_t opaque = 0xFF000000u;
  const auto word = [](const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (layout == X11PixelLayout::blue_first) {
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint32_t w = word(from + i * 4) | opaque;
      std::memcpy(to + i * 4, &w, 4);
    }
    return;
  }
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t w = __builtin_bswap32(word(from + i * 4)) | opaque;
    std::memcpy(to + i * 4, &w, 4);
  }
}

}  // namespace varno::platform
