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

void copy_picture_rows(const platform::Duplicator& duplicator, media::Picture& out,
                       std::span<const media::Rows> rows) {
  const media::Picture& p = duplicator.picture();
  if (out.pixels.size() != p.pixels.size()) return;
  const std::size_t row_bytes = std::size_t{p.width} * 4;
  for (const media::Rows& r : rows) {
    const std::uint32_t end = std::min(r.end, p.height);
    if (r.first < end)
      std::copy(p.pixels.begin() + static_cast<std::ptrdiff_t>(r.first * row_bytes),
                p.pixels.begin() + static_cast<std::ptrdiff_t>(end * row_bytes),
                out.pixels.begin() + static_cast<std::ptrdiff_t>(r.first * row_bytes));
  }
  if (const auto& shape = duplicator.pointer(); shape && shape->visible) draw_cursor(out, *shape, shape->x, shape->y);
}

media::Rows pointer_rows(const platform::Duplicator& duplicator) {
  const auto& shape = duplicator.pointer();
  if (!shape || !shape->visible || shape->width == 0 || shape->rows == 0) return {};
  const std::int64_t height = duplicator.picture().height;
  const std::int64_t first = std::clamp<std::int64_t>(shape->y, 0, height);
  const std::int64_t end = std::clamp<std::int64_t>(std::int64_t{shape->y} + shape->rows, 0, height);
  return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

}  // namespace varno::host
