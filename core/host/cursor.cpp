#include "host/cursor.h"

#include <algorithm>

namespace varno::host {

void draw_cursor(media::Picture& picture, const platform::PointerShape& shape, std::int32_t x, std::int32_t y) {
  if (shape.rows == 0 || shape.width == 0) return;
  if (media::pixel_bytes(picture.width, picture.height).value_or(~0ull) > picture.pixels.size()) return;
  const wire::Bytes& s = shape.bytes;
  for (std::int64_t r = 0; r < shape.rows; ++r) {
    const std::int64_t row = std::int64_t{y} + r;
    if (row < 0 || row >= picture.height) continue;
    for (std::int64_t c = 0; c < shape.width; ++c) {
      const std::int64_t column = std::int64_t{x} + c;
      if (column < 0 || column >= picture.width) continue;
      std::uint8_t* d = picture.pixels.data() + (static_cast<std::uint64_t>(row) * picture.width + column) * 4;
      switch (shape.kind) {
        case platform::PointerKind::monochrome: {
          const std::uint64_t and_at = static_cast<std::uint64_t>(r) * shape.pitch + c / 8;
          const std::uint64_t xor_at = static_cast<std::uint64_t>(shape.rows + r) * shape.pitch + c / 8;
          if (xor_at >= s.size()) continue;
          const int bit = 7 - static_cast<int>(c % 8);
          const bool and_bit = (s[and_at] >> bit) & 1, xor_bit = (s[xor_at] >> bit) & 1;
          for (int k = 0; k < 3; ++k) {
            if (!and_bit) d[k] = xor_bit ? 255 : 0;
            else if (xor_bit) d[k] = static_cast<std::uint8_t>(~d[k]);
          }
          break;
        }
        case platform::PointerKind::color: {
          const std::uint64_t at = static_cast<std::uint64_t>(r) * shape.pitch + c * 4;
          if (at + 4 > s.size()) continue;
          const unsigned a = s[at + 3];
          for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[at + k] * a + d[k] * (255 - a) + 127) / 255);
          break;
        }
        case platform::PointerKind::masked_color: {
          const std::uint64_t at = static_cast<std::uint64_t>(r) * shape.pitch + c * 4;
          if (at + 4 > s.size()) continue;
          for (int k = 0; k < 3; ++k) d[k] = s[at + 3] == 0 ? s[at + k] : static_cast<std::uint8_t>(d[k] ^ s[at + k]);
          break;
        }
      }
    }
  }
}

void copy_picture(const platform::Duplicator& duplicator, media::Picture& out) {
  const media::Picture& p = duplicator.picture();
  out.width = p.width;
  out.height = p.height;
  out.pixels.assign(p.pixels.begin(), p.pixels.end());
  if (const auto& shape = duplicator.pointer(); shape && shape->visible) draw_cursor(out, *shape, shape->x, shape->y);
}

}  // namespace varno::host
