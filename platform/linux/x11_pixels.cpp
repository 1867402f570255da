#include "x11_pixels.h"

namespace varno::platform {

std::optional<X11PixelLayout> x11_pixel_layout(std::uint8_t image_byte_order, std::uint32_t red_mask,
                                               std::uint32_t green_mask, std::uint32_t blue_mask) {
  if (red_mask != 0xFF0000u || green_mask != 0xFF00u || blue_mask != 0xFFu) return std::nullopt;
  if (image_byte_order == 0) return X11PixelLayout::blue_first;
  if (image_byte_order == 1) return X11PixelLayout::blue_last;
  return std::nullopt;
}

void copy_x11_pixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels, X11PixelLayout layout) {
  const bool blue_first = layout == X11PixelLayout::blue_first;
  for (std::size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
    to[0] = blue_first ? from[0] : from[3];
    to[1] = blue_first ? from[1] : from[2];
    to[2] = blue_first ? from[2] : from[1];
    to[3] = 0xFF;
  }
}

}  // namespace varno::platform
