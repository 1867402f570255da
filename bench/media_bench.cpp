// Per-frame media conversions at 1920 × 1080 on one core, each next to a plain memcpy of its input bytes:
// x_memcpy is the conversion's time divided by the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "against_memcpy.h"
#include "media/color.h"
#include "viewer/shrink.h"

namespace varno {
namespace {

using bench::against_memcpy;

constexpr std::uint32_t width = 1920, height = 1080;

Picture noise_picture() {
  Picture p{Bytes(std::size_t{width} * height * 4), width, height};
  std::mt19937 rng(7);
  for (auto& b : p.pixels) b = static_cast<std::uint8_t>(rng());
  return p;
}

void BgraToNv12(benchmark::State& state) {
  const Picture picture = noise_picture();
  Bytes nv12;
  against_memcpy(state, picture.pixels.size(), [&] {
    color::bgra_to_nv12(picture, nv12);
    benchmark::DoNotOptimize(nv12.data());
  });
}

void Nv12ToRgba(benchmark::State& state) {
  Bytes nv12;
  color::bgra_to_nv12(noise_picture(), nv12);
  const std::size_t luma = std::size_t{width} * height;
  const color::Nv12View view{ByteView(nv12).first(luma), ByteView(nv12).subspan(luma), width, width, width, height};
  against_memcpy(state, nv12.size(), [&] {
    auto rgba = color::nv12_to_rgba(view);
    benchmark::DoNotOptimize(rgba->data());
  });
}

void ShrinkToHalf(benchmark::State& state) {
  const Picture picture = noise_picture();
  against_memcpy(state, picture.pixels.size(), [&] {
    Picture half = shrink::shrink_picture(picture, width / 2, height / 2);
    benchmark::DoNotOptimize(half.pixels.data());
  });
}

BENCHMARK(BgraToNv12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Nv12ToRgba)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShrinkToHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno

BENCHMARK_MAIN();
