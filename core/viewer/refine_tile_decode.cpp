#include "viewer/refine_tile_decode.h"

namespace varno::refine {

std::optional<DecodedTile> decode_tile(share::TileDecoder& decoder, const share::v1::RefineTile& tile) {
  auto rgb = decoder.accept(tile);
  if (!rgb) return std::nullopt;
  DecodedTile out{
      wire::Bytes(rgb->pixels.size() / 3 * 4), tile.x(), tile.y(), rgb->width, rgb->height, tile.capture_ms()};
  std::uint8_t* to = out.pixels.data();
  for (std::size_t from = 0; from + 3 <= rgb->pixels.size(); from += 3, to += 4) {
    to[0] = rgb->pixels[from];
    to[1] = rgb->pixels[from + 1];
    to[2] = rgb->pixels[from + 2];
    to[3] = 255;
  }
  return out;
}

}  // namespace varno::refine
