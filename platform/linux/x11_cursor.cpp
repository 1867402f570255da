#include "x11_cursor.h"

#include <algorithm>

namespace varno::platform {

std::optional<PointerShape> pointer_from_argb(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint32_t> argb) {
  if (width == 0 || height == 0 || width > max_cursor_side || height > max_cursor_side) return std::nullopt;
  const std::size_t pixels = std::size_t{width} * height;
  if (argb.size() < pixels) return std::nullopt;
  PointerShape s{
      .bytes = wire::Bytes(pixels * 4), .width = width, .rows = height, .pitch = width * 4, .kind = PointerKind::color};
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t p = argb[i];
    const std::uint32_t a = p >> 24;
    std::uint8_t* out = s.bytes.data() + i * 4;
    out[3] = static_cast<std::uint8_t>(a);
    if (a == 0) continue;
    // Undo the premultiplication, rounded, so that blending with A gives the premultiplied value back.
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = (p >> (8 * c)) & 0xFF;
      out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
    }
  }
  return s;
}

}  // namespace varno::platform
