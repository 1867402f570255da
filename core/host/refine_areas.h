#pragma once
// The sharer's side of refinement: the areas a refine request asks for, and the encoding of a cut tile.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/capture_sink.h"
#include "protocol-share/control/refine_tile.h"
#include "wire/bytes.h"

namespace varno::refine {

// The longest run of blocks that one area, and so one tile, covers.
inline constexpr std::uint32_t max_run_blocks = 32;

// The asked blocks of a width × height picture as areas: runs of at most 32 adjacent set blocks of one block row,
// row by row, left to right. Nothing when a side is 0 or above 8192 or the bitmap is not exactly the grid's size.
[[nodiscard]] std::optional<std::vector<host::Area>> areas_from_blocks(std::uint32_t width, std::uint32_t height,
                                                                 wire::ByteView bitmap);

// The tile as a format 1 RefineTile (its BGRA pixels as RGB, QOI, then zstd). Nothing when its pixels are not
// exactly width × height × 4 bytes, its size is out of range, or the encoder fails.
[[nodiscard]] std::optional<share::v1::RefineTile> encode_tile(share::TileEncoder& encoder,
                                                               const host::RawTile& tile);

}  // namespace varno::refine
