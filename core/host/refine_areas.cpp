#include "host/refine_areas.h"

#include <algorithm>

#include "media/picture.h"
#include "protocol-share/control/video_feedback.h"

namespace varno::refine {

std::optional<std::vector<host::Area>> areas_from_blocks(std::uint32_t width, std::uint32_t height,
                                                         wire::ByteView bitmap) {
  constexpr std::uint32_t side = share::refine_block_size;
  if (width == 0 || height == 0 || width > share::refine_max_side || height > share::refine_max_side)
    return std::nullopt;
  const auto grid = share::BlockGrid::covering(width, height);
  if (bitmap.size() != grid.bitmap_bytes()) return std::nullopt;

  std::vector<host::Area> areas;
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    std::uint32_t column = 0;
    while (column < grid.columns) {
      if (!share::block_requested(bitmap, std::uint64_t{row} * grid.columns + column)) {
        ++column;
        continue;
      }
      std::uint32_t last = column;
      while (last + 1 < grid.columns && last + 1 - column < max_run_blocks &&
             share::block_requested(bitmap, std::uint64_t{row} * grid.columns + last + 1))
        ++last;
      const std::uint32_t x = column * side;
      const std::uint32_t y = row * side;
      areas.push_back({x, y, std::min(width, (last + 1) * side) - x, std::min(height, y + side) - y});
      column = last + 1;
    }
  }
  return areas;
}

std::optional<share::v1::RefineTile> encode_tile(share::TileEncoder& encoder, const host::RawTile& tile) {
  if (media::pixel_bytes(tile.width, tile.height) != tile.pixels.size() || tile.pixels.empty()) return std::nullopt;
  share::RgbTile rgb{tile.width, tile.height, wire::Bytes(tile.pixels.size() / 4 * 3)};
  std::uint8_t* to = rgb.pixels.data();
  for (std::size_t from = 0; from < tile.pixels.size(); from += 4, to += 3) {
    to[0] = tile.pixels[from + 2];
    to[1] = tile.pixels[from + 1];
    to[2] = tile.pixels[from];
  }
  auto encoded = encoder.encode(rgb, tile.capture_ms, tile.x, tile.y);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

}  // namespace varno::refine
