#pragma once
// The viewer's reading of a received refinement tile: decoded and checked, then widened to RGBA.
#include <optional>

#include "protocol-share/control/refine_tile.h"
#include "viewer/refine_grid.h"

namespace varno::refine {

// Nothing when the decoder refuses the tile (its reasons are the decoder's); otherwise the tile's pixels with
// A = 255.
[[nodiscard]] std::optional<DecodedTile> decode_tile(share::TileDecoder& decoder, const share::v1::RefineTile& tile);

}  // namespace varno::refine
