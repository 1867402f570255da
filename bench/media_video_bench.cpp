// The sharer's per-frame refinement work, each next to a plain memcpy of its input bytes: x_memcpy is the work's
// time divided by the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "against_memcpy.h"
#include "host/capture_pictures.h"
#include "host/refine_areas.h"
#include "viewer/refine_tile_decode.h"

namespace varno {
namespace {

using bench::against_memcpy;

// Screen-like content: smooth gradients with a little noise, so that the tile coder sees runs and differences.
Bytes screen_pixels(std::uint32_t width, std::uint32_t height) {
  Bytes pixels(std::size_t{width} * height * 4);
  std::mt19937 rng(7);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
      const bool noisy = rng() % 16 == 0;
      p[0] = static_cast<std::uint8_t>(x / 8 + (noisy ? rng() % 8 : 0));
      p[1] = static_cast<std::uint8_t>(y / 4);
      p[2] = static_cast<std::uint8_t>((x + y) / 16);
      p[3] = 255;
    }
  return pixels;
}

// The common case of a still screen: two equal 1920 × 1080 pictures, every line compared in full.
void ChangedBlocksUnchanged(benchmark::State& state) {
  const Picture current{screen_pixels(1920, 1080), 1920, 1080};
  const Picture previous = current;
  against_memcpy(state, current.pixels.size(), [&] {
    auto bitmap = host::changed_blocks(current, previous);
    benchmark::DoNotOptimize(bitmap->data());
  });
}

host::RawTile block_tile() { return {screen_pixels(64, 64), 0, 0, 64, 64, 1, 1920}; }

void EncodeTile64(benchmark::State& state) {
  share::TileEncoder encoder;
  const host::RawTile tile = block_tile();
  against_memcpy(state, tile.pixels.size(), [&] {
    auto encoded = refine::encode_tile(encoder, tile);
    benchmark::DoNotOptimize(encoded->data().data());
  });
}

void DecodeTile64(benchmark::State& state) {
  share::TileEncoder encoder;
  share::TileDecoder decoder;
  const auto encoded = refine::encode_tile(encoder, block_tile());
  against_memcpy(state, std::size_t{64} * 64 * 4, [&] {
    auto tile = refine::decode_tile(decoder, *encoded);
    benchmark::DoNotOptimize(tile->pixels.data());
  });
}

BENCHMARK(ChangedBlocksUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varno

BENCHMARK_MAIN();
