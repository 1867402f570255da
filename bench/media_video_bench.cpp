// The sharer's per-frame refinement work, each next to a plain memcpy of its input bytes: x_memcpy is the work's
// time divided by the copy's. And the quality of the first picture: a 1920 × 1080 page of dense small text and a
// plain desktop beside it, each converted and encoded as the sharer's first key frame at the starting bit rate,
// decoded, and compared with the screen (PSNR over R, G and B). Goal on the page of text: at least 30 dB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <expected>
#include <random>
#include <vector>

#include "against_memcpy.h"
#include "busy_pages.h"
#include "cpu_time.h"
#include "host/capture_pictures.h"
#include "media/color.h"
#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"
#include "host/refine_areas.h"
#include "viewer/refine_tile_decode.h"

namespace varno::bench {
namespace {

// Screen-like content: smooth gradients with a little noise, so that the tile coder sees runs and differences.
wire::Bytes screen_pixels(std::uint32_t width, std::uint32_t height) {
  wire::Bytes pixels(std::size_t{width} * height * 4);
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
  const media::Picture current{screen_pixels(1920, 1080), 1920, 1080};
  const media::Picture previous = current;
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

double psnr(const media::Picture& bgra, const platform::DecodedPicture& rgba) {
  double squares = 0;
  for (std::size_t i = 0; i + 3 < bgra.pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      const double d = double(bgra.pixels[i + 2 - c]) - double(rgba.rgba[i + c]);
      squares += d * d;
    }
  const double mse = squares / (static_cast<double>(bgra.pixels.size()) / 4 * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct FirstPicture {
  double psnr_db = 0;
  double key_frame_bytes = 0;
  double encode_ms = 0;
};

// The page encoded as a first key frame by a new encoder at this bit rate, decoded and compared with the page.
std::expected<FirstPicture, const char*> first_picture(const media::Picture& page, const wire::Bytes& nv12,
                                                       std::uint32_t rate) {
  auto encoder = platform::open_h264_encoder(page.width, page.height, rate);
  auto decoder = platform::open_h264_decoder();
  if (!encoder || !decoder) return std::unexpected("no H.264 encoder or decoder");
  // The whole process's time, so that the encoder's own threads count.
  const double start = process_cpu_seconds();
  auto units = (*encoder)->encode(nv12, 0, true);
  const double took = (process_cpu_seconds() - start) * 1e3;
  if (!units || units->empty()) return std::unexpected("the encoder gave nothing");
  FirstPicture out;
  out.encode_ms = took;
  std::vector<platform::DecodedPicture> pictures;
  for (const wire::Bytes& unit : *units) {
    out.key_frame_bytes += static_cast<double>(unit.size());
    auto decoded = (*decoder)->decode(unit);
    if (!decoded) return std::unexpected("the decoder failed");
    for (auto& d : *decoded) pictures.push_back(std::move(d));
  }
  if (pictures.size() != 1) return std::unexpected("not one picture");
  out.psnr_db = psnr(page, pictures.front());
  return out;
}

constexpr double goal_db = 30;

// The first picture at the starting bit rate. On the page of text, also what the goal costs: the smallest
// multiple of the rate, in quarter steps up to four, whose first picture reaches the goal, beside the bytes
// the encoder lets a key frame take at the starting rate (its rate buffer holds one second of the rate).
void FirstPictureQuality(benchmark::State& state, media::Picture (*make)(std::uint32_t, std::uint32_t),
                         const char* what, bool busy) {
  constexpr std::uint32_t width = 1920, height = 1080;
  const media::Picture page = make(width, height);
  wire::Bytes nv12;
  color::bgra_to_nv12(page, nv12);
  const std::uint32_t rate = host::base_bit_rate(width, height);
  FirstPicture at_rate;
  for (auto _ : state) {
    auto r = first_picture(page, nv12, rate);
    if (!r) return state.SkipWithError(r.error());
    at_rate = *r;
  }
  state.counters["psnr_db"] = at_rate.psnr_db;
  state.counters["key_frame_bytes"] = at_rate.key_frame_bytes;
  state.counters["encode_ms"] = at_rate.encode_ms;
  state.counters["bit_rate"] = rate;
  std::printf("first picture of %s, %ux%u, at %u bits per second: %.1f dB PSNR", what, width, height, rate,
              at_rate.psnr_db);
  if (busy) std::printf(" (goal at least %.0f: %s)", goal_db, at_rate.psnr_db >= goal_db ? "met" : "MISSED");
  std::printf(", key frame %.0f bytes encoded in %.1f ms of processor time\n", at_rate.key_frame_bytes, at_rate.encode_ms);
  if (!busy || at_rate.psnr_db >= goal_db) return;
  for (double times = 1.25; times <= 4; times += 0.25) {
    auto r = first_picture(page, nv12, static_cast<std::uint32_t>(rate * times));
    if (!r || r->psnr_db < goal_db) continue;
    std::printf("  %.0f dB first needs %.2f times that rate: %.1f dB, key frame %.0f bytes, where one second of the "
                "starting rate is %u bytes\n",
                goal_db, times, r->psnr_db, r->key_frame_bytes, rate / 8);
    return;
  }
  std::printf("  %.0f dB is not reached at four times that rate\n", goal_db);
}

BENCHMARK(ChangedBlocksUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPictureQuality, busy_text, text_page, "a page of dense text", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPictureQuality, plain_desktop, plain_desktop, "a plain desktop", false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno::bench

BENCHMARK_MAIN();
