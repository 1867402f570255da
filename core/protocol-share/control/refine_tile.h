#pragma once
// Refinement tiles: exact pixels of a block, as a QOI image (RGB) in a Zstandard frame.
//
// The sharer encodes each tile with a TileEncoder; the viewer checks and decodes each received tile with a
// TileDecoder. Both keep one zstd context for their whole life, so each is used by one thread at a time.
#include <cstdint>
#include <expected>
#include <memory>

#include "varno/share/v1/refine_tile.pb.h"
#include "wire/bytes.h"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace varno::share {

inline constexpr std::int32_t refine_format_qoi_zstd = 1;
inline constexpr std::uint64_t refine_tile_max_pixels = 131'072;
inline constexpr int refine_zstd_level = 1;

// Pixels of a tile: 3 bytes (R, G, B) a pixel, row by row.
struct RgbTile {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  wire::Bytes pixels;
};

// Why the viewer drops a tile; it reports none of them to the sharer.
enum class TileRejection {
  UnknownFormat,  // format is not 1
  BadSize,        // width x height is 0 or above 131,072
  BadFrame,       // not a Zstandard frame, or its content would exceed width x height x 4 + 22 bytes
  BadImage,       // not a QOI image of the tile's size with 3 channels and colour space 0 or 1, whose chunks
                  // give exactly its pixels and end at the end marker
};

enum class TileEncodeError {
  BadSize,  // the pixels do not match the size, or the size is out of range
  Failed,   // the QOI or zstd encoder failed
};

class TileEncoder {
 public:
  TileEncoder();

  // A format 1 tile of the given pixels; `display` is 0 as the sharer always sends it.
  [[nodiscard]] std::expected<v1::RefineTile, TileEncodeError> encode(const RgbTile& tile, std::uint32_t capture_ms,
                                                                      std::uint32_t x, std::uint32_t y);

 private:
  struct Free {
    void operator()(ZSTD_CCtx_s* c) const noexcept;
  };
  std::unique_ptr<ZSTD_CCtx_s, Free> context_;
};

class TileDecoder {
 public:
  TileDecoder();

  // The viewer's acceptance, in order: format 1; 1 <= width x height <= 131,072; the frame decompresses within
  // width x height x 4 + 22 bytes; a QOI header of the tile's size, 3 channels, colour space 0 or 1; the QOI
  // chunks give exactly width x height RGB pixels and are followed by the end marker alone.
  [[nodiscard]] std::expected<RgbTile, TileRejection> accept(const v1::RefineTile& tile);

 private:
  struct Free {
    void operator()(ZSTD_DCtx_s* c) const noexcept;
  };
  std::unique_ptr<ZSTD_DCtx_s, Free> context_;
  wire::Bytes scratch_;  // the decompressed image, kept between tiles
};

}  // namespace varno::share
