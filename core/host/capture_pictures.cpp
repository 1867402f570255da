#include "host/capture_pictures.h"

#include <algorithm>
#include <cstring>

namespace varno::host {

std::optional<wire::Bytes> changed_blocks(const media::Picture& current, const media::Picture& previous) {
  const media::Rows all{0, current.height};
  return changed_blocks(current, previous, std::span(&all, 1));
}

std::optional<wire::Bytes> changed_blocks(const media::Picture& current, const media::Picture& previous,
                                          std::span<const media::Rows> rows) {
  if (current.width != previous.width || current.height != previous.height || current.pixels.empty() ||
      previous.pixels.empty())
    return std::nullopt;
  const std::uint64_t w = current.width, h = current.height, row_bytes = w * 4;
  if (current.pixels.size() < row_bytes * h || previous.pixels.size() < row_bytes * h) return std::nullopt;
  const std::uint64_t columns = (w + block_side - 1) / block_side, block_rows = (h + block_side - 1) / block_side;
  wire::Bytes bits((columns * block_rows + 7) / 8, 0);
  const auto marked = [&](std::uint64_t i) { return (bits[i / 8] >> (i % 8) & 1) != 0; };
  // Rows are walked in memory order and a whole equal row is skipped at once, which keeps an unchanged picture
  // near the speed of reading both buffers. Within a differing row only the blocks not yet marked are compared,
  // so each block still stops at its first differing row.
  for (const media::Rows& span_of_rows : rows) {
    const std::uint64_t first = span_of_rows.first, end = std::min<std::uint64_t>(span_of_rows.end, h);
    for (std::uint64_t r = first / block_side; r < block_rows && r * block_side < end; ++r)
      for (std::uint64_t y = std::max(r * block_side, first); y < std::min((r + 1) * block_side, end); ++y) {
        const std::uint8_t* now = current.pixels.data() + y * row_bytes;
        const std::uint8_t* before = previous.pixels.data() + y * row_bytes;
        if (std::memcmp(now, before, row_bytes) == 0) continue;
        for (std::uint64_t c = 0; c < columns; ++c) {
          const std::uint64_t i = c + columns * r;
          if (marked(i)) continue;
          const std::uint64_t x0 = c * block_side, span = (std::min(x0 + block_side, w) - x0) * 4;
          if (std::memcmp(now + x0 * 4, before + x0 * 4, span) != 0)
            bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        }
      }
  }
  return bits;
}

void crop_to_even(media::Picture& picture) {
  const std::uint32_t w = picture.width & ~1u, h = picture.height & ~1u;
  if (w == picture.width && h == picture.height) return;
  for (std::uint64_t y = 0; y < h; ++y)
    std::memmove(picture.pixels.data() + y * w * 4, picture.pixels.data() + y * picture.width * 4,
                 std::size_t{w} * 4);
  picture.width = w;
  picture.height = h;
  picture.pixels.resize(std::size_t{w} * h * 4);
}

std::optional<wire::Bytes> copy_rect(const media::Picture& picture, const Area& area) {
  if (std::uint64_t{area.x} + area.width > picture.width || std::uint64_t{area.y} + area.height > picture.height)
    return std::nullopt;
  wire::Bytes out;
  out.reserve(std::size_t{area.width} * area.height * 4);
  for (std::uint64_t y = area.y; y < std::uint64_t{area.y} + area.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + (y * picture.width + area.x) * 4;
    out.insert(out.end(), row, row + std::size_t{area.width} * 4);
  }
  return out;
}

std::uint32_t base_bit_rate(std::uint32_t width, std::uint32_t height) noexcept {
  const std::uint64_t rate = std::uint64_t{width} * height * 4'000'000 / 2'073'600;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rate, 4'000'000, 8'000'000));
}

}  // namespace varno::host
