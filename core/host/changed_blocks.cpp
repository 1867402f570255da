#include "host/changed_blocks.h"

#include <algorithm>
#include <cstring>

#include "protocol-share/control/video_feedback.h"

namespace varno {

std::optional<Bytes> changed_blocks(const Picture& current, const Picture& previous) {
  constexpr std::uint64_t side = share::refine_block_size;
  if (current.width != previous.width || current.height != previous.height || current.pixels.empty())
    return std::nullopt;
  const auto bytes = pixel_bytes(current.width, current.height);
  if (bytes != current.pixels.size() || bytes != previous.pixels.size()) return std::nullopt;

  const auto grid = share::BlockGrid::covering(current.width, current.height);
  Bytes bitmap(static_cast<std::size_t>(grid.bitmap_bytes()), 0);
  const std::uint64_t stride = std::uint64_t{current.width} * 4;
  const std::uint8_t* now = current.pixels.data();
  const std::uint8_t* before = previous.pixels.data();
  // Lines are walked in memory order, a whole equal line at once; within a differing line only the blocks not yet
  // marked are compared, so each block still stops at its first differing row.
  for (std::uint64_t row = 0; row < grid.rows; ++row) {
    const std::uint64_t top = row * side;
    const std::uint64_t bottom = std::min<std::uint64_t>(current.height, top + side);
    const std::uint64_t first_block = row * grid.columns;
    for (std::uint64_t line = top; line < bottom; ++line) {
      const std::uint64_t at = line * stride;
      if (std::memcmp(now + at, before + at, static_cast<std::size_t>(stride)) == 0) continue;
      for (std::uint64_t column = 0; column < grid.columns; ++column) {
        if (share::block_requested(bitmap, first_block + column)) continue;
        const std::uint64_t x = column * side * 4;
        const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(stride, x + side * 4) - x);
        if (std::memcmp(now + at + x, before + at + x, span) != 0) share::request_block(bitmap, first_block + column);
      }
    }
  }
  return bitmap;
}

}  // namespace varno
