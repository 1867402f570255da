// Per-frame media conversions at 1920 × 1080 on one core, each next to a plain memcpy of its input bytes:
// x_memcpy is the conversion's time divided by the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "media/color.h"
#include "viewer/shrink.h"

namespace varno {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t width = 1920, height = 1080;

Picture noise_picture() {
  Picture p{Bytes(std::size_t{width} * height * 4), width, height};
  std::mt19937 rng(7);
  for (auto& b : p.pixels) b = static_cast<std::uint8_t>(rng());
  return p;
}

// The median time of copying `bytes` bytes from one warm buffer to another.
double memcpy_seconds(std::size_t bytes) {
  Bytes from(bytes, 1), to(bytes, 2);
  std::vector<double> runs;
  for (int i = 0; i < 41; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

template <class Work>
void against_memcpy(benchmark::State& state, std::size_t input_bytes, Work work) {
  double spent = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    spent += s;
  }
  const double copy = memcpy_seconds(input_bytes);
  state.counters["memcpy_ms"] = copy * 1e3;
  state.counters["x_memcpy"] = spent / static_cast<double>(state.iterations()) / copy;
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
