// Per-frame media conversions at 1920 × 1080 on one core, each next to a plain memcpy: x_memcpy is the
// conversion's time divided by the copy's. The BGRA to NV12 step is weighed against copying its input, the NV12
// to RGBA step against copying its output. Each conversion also runs through libyuv, a SIMD library, in the same
// program on the same pictures; its figure and whether its bytes equal ours are printed beside our own.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "against_memcpy.h"
#include "media/color.h"
#include "viewer/shrink.h"

namespace varno::bench {
namespace {

constexpr std::uint32_t width = 1920, height = 1080;
constexpr std::size_t luma_bytes = std::size_t{width} * height;

media::Picture noise_picture() {
  media::Picture p{wire::Bytes(luma_bytes * 4), width, height};
  std::mt19937 rng(7);
  for (auto& b : p.pixels) b = static_cast<std::uint8_t>(rng());
  return p;
}

wire::Bytes noise_nv12() {
  wire::Bytes nv12;
  color::bgra_to_nv12(noise_picture(), nv12);
  return nv12;
}

// How many bytes of two equally long buffers differ, and by how much at most.
void print_agreement(const char* what, const wire::Bytes& ours, const wire::Bytes& theirs) {
  std::size_t differing = 0;
  int most = 0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != theirs[i]) {
      ++differing;
      most = std::max(most, std::abs(int{ours[i]} - int{theirs[i]}));
    }
  std::printf("%s: libyuv's bytes %s ours (%zu of %zu differ, by up to %d)\n", what,
              differing == 0 ? "equal" : "differ from", differing, ours.size(), most);
}

void print_goal(benchmark::State& state, const char* what, double goal) {
  const double x = state.counters["x_memcpy"];
  std::printf("%s: %.2f x memcpy (goal at most %.0f: %s)\n", what, x, goal, x <= goal ? "met" : "MISSED");
}

void BgraToNv12(benchmark::State& state) {
  const media::Picture picture = noise_picture();
  wire::Bytes nv12;
  against_memcpy(state, picture.pixels.size(), [&] {
    color::bgra_to_nv12(picture, nv12);
    benchmark::DoNotOptimize(nv12.data());
  });
  print_goal(state, "BGRA to NV12, ours, against copying the input", 2);
}

// libyuv's own coefficients for this step are another standard's (no BT.709 matrix is offered for it), so its
// bytes are printed for speed only.
void BgraToNv12Libyuv(benchmark::State& state) {
  const media::Picture picture = noise_picture();
  wire::Bytes nv12(luma_bytes * 3 / 2);
  against_memcpy(state, picture.pixels.size(), [&] {
    libyuv::ARGBToNV12(picture.pixels.data(), width * 4, nv12.data(), width, nv12.data() + luma_bytes, width, width,
                       height);
    benchmark::DoNotOptimize(nv12.data());
  });
  print_goal(state, "BGRA to NV12, libyuv, against copying the input", 2);
  wire::Bytes ours;
  color::bgra_to_nv12(picture, ours);
  print_agreement("BGRA to NV12", ours, nv12);
}

color::Nv12View view_of(const wire::Bytes& nv12) {
  return {
      wire::ByteView(nv12).first(luma_bytes), wire::ByteView(nv12).subspan(luma_bytes), width, width, width, height};
}

void Nv12ToRgba(benchmark::State& state) {
  const wire::Bytes nv12 = noise_nv12();
  const auto view = view_of(nv12);
  against_memcpy(state, luma_bytes * 4, [&] {
    auto rgba = color::nv12_to_rgba(view);
    benchmark::DoNotOptimize(rgba->data());
  });
  print_goal(state, "NV12 to RGBA, ours, against copying the output", 4);
}

// Into a new buffer per frame, as the decoder hands each picture on.
void Nv12ToRgbaLibyuv(benchmark::State& state) {
  const wire::Bytes nv12 = noise_nv12();
  const auto convert = [&] {
    wire::Bytes rgba(luma_bytes * 4);
    libyuv::NV12ToABGRMatrix(nv12.data(), width, nv12.data() + luma_bytes, width, rgba.data(), width * 4,
                             &libyuv::kYuvH709Constants, width, height);
    return rgba;
  };
  against_memcpy(state, luma_bytes * 4, [&] {
    auto rgba = convert();
    benchmark::DoNotOptimize(rgba.data());
  });
  print_goal(state, "NV12 to RGBA, libyuv, against copying the output", 4);
  print_agreement("NV12 to RGBA", *color::nv12_to_rgba(view_of(nv12)), convert());
}

void ShrinkToHalf(benchmark::State& state) {
  const media::Picture picture = noise_picture();
  against_memcpy(state, picture.pixels.size(), [&] {
    media::Picture half = shrink::shrink_picture(picture, width / 2, height / 2);
    benchmark::DoNotOptimize(half.pixels.data());
  });
}

BENCHMARK(BgraToNv12)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BgraToNv12Libyuv)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Nv12ToRgba)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Nv12ToRgbaLibyuv)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShrinkToHalf)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno::bench

BENCHMARK_MAIN();
