#pragma once
// A rectangle cut from the sharer's captured picture in answer to a refine request.
#include <cstdint>

#include "wire/bytes.h"

namespace varno {

struct RawTile {
  Bytes pixels;  // BGRA, width × height × 4 bytes, rows without padding
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t capture_ms = 0;     // capture time of the picture it was cut from
  std::uint32_t request_width = 0;  // picture width of the request it answers: maps the tile onto the block grid

  bool operator==(const RawTile&) const = default;
};

}  // namespace varno
