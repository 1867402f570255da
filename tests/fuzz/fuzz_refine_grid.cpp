// Arbitrary pictures, bitmaps and tiles against the viewer's refinement grid: whatever the sizes and places that
// a peer sends, the grid stays inside its buffers and a shown picture keeps the grid's size.
#include <cstring>

#include "viewer/refine_grid.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::refine;

void require(bool ok) {
  if (!ok) wire::fail_fast("a fuzz check failed");
}

struct Input {
  const std::uint8_t* at;
  std::size_t left;

  template <class T>
  T take() {
    T v{};
    const std::size_t n = std::min(sizeof v, left);
    std::memcpy(&v, at, n);
    at += n;
    left -= n;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  RefineGrid grid;
  const Instant t0{};
  for (int step = 0; step < 8 && in.left > 0; ++step) {
    switch (in.take<std::uint8_t>() % 3) {
      case 0: {  // a decoded picture, sometimes with a buffer that does not match its size
        const std::uint32_t w = in.take<std::uint16_t>() % 300, h = in.take<std::uint16_t>() % 300;
        wire::Bytes picture(std::size_t{w} * h * 4 + in.take<std::uint8_t>() % 2, 7);
        wire::Bytes bitmap(in.take<std::uint8_t>() % 8, in.take<std::uint8_t>());
        grid.update(w, h, picture, in.take<std::uint32_t>(), bitmap, t0);
        break;
      }
      case 1: {  // a tile anywhere, of any size
        DecodedTile tile;
        tile.x = in.take<std::uint32_t>();
        tile.y = in.take<std::uint32_t>();
        tile.width = in.take<std::uint16_t>() % 400;
        tile.height = in.take<std::uint16_t>() % 400;
        tile.capture_ms = in.take<std::uint32_t>();
        tile.pixels.assign(std::size_t{tile.width} * tile.height * 4 + in.take<std::uint8_t>() % 2, 9);
        if (auto shown = grid.apply_tile(tile))
          require(shown->size() == std::size_t{grid.width()} * grid.height() * 4);
        break;
      }
      case 2: {
        if (auto request = grid.due_request(t0 + std::chrono::seconds(in.take<std::uint8_t>())))
          require(request->blocks.size() == (grid.block_count() + 7) / 8);
        break;
      }
    }
  }
  return 0;
}
