// The sharer's per-frame refinement work, each next to a plain memcpy of its input bytes: x_memcpy is the work's
// time divided by the copy's. And the quality of the first picture of a busy screen: a 1920 × 1080 page of
// dense small text, converted and encoded as the sharer's first key frame at the starting bit rate, decoded, and
// compared with the screen (PSNR over R, G and B). Goal: at least 30 dB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <expected>
#include <random>
#include <vector>

#include "against_memcpy.h"
#include "host/capture_pictures.h"
#include "media/color.h"
#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"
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

// A page of text: black 1-pixel strokes of made-up glyphs, 6 × 12 pixels each, on white, line after line, with a
// few coloured headings. Seeded, so that every run sees the same page.
Picture text_page(std::uint32_t width, std::uint32_t height) {
  Picture p{Bytes(std::size_t{width} * height * 4, 255), width, height};
  std::mt19937 rng(11);
  auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    std::uint8_t* px = &p.pixels[(std::size_t{y} * width + x) * 4];
    px[0] = b;
    px[1] = g;
    px[2] = r;
  };
  for (std::uint32_t line = 0; (line + 1) * 14 <= height; ++line) {
    const bool heading = line % 9 == 0;
    const std::uint8_t ink_r = heading ? 30 : 0, ink_g = heading ? 60 : 0, ink_b = heading ? 160 : 0;
    for (std::uint32_t cell = 0; (cell + 1) * 6 <= width; ++cell) {
      if (rng() % 7 == 0) continue;  // a space
      const std::uint32_t glyph = rng();
      // Five columns of nine rows: a vertical stroke, a horizontal one and a few dots, as letters have.
      const std::uint32_t x0 = cell * 6, y0 = line * 14 + 3;
      const std::uint32_t stem = glyph % 5, bar = 2 + (glyph >> 3) % 6;
      for (std::uint32_t r = 0; r < 9; ++r) put(x0 + stem, y0 + r, ink_b, ink_g, ink_r);
      for (std::uint32_t c = 0; c < 5; ++c) put(x0 + c, y0 + bar, ink_b, ink_g, ink_r);
      for (int dot = 0; dot < 4; ++dot)
        put(x0 + (glyph >> (8 + 3 * dot)) % 5, y0 + (glyph >> (20 + dot)) % 9, ink_b, ink_g, ink_r);
    }
  }
  return p;
}

double psnr(const Picture& bgra, const platform::DecodedPicture& rgba) {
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
};

// The page encoded as a first key frame by a new encoder at this bit rate, decoded and compared with the page.
std::expected<FirstPicture, const char*> first_picture(const Picture& page, const Bytes& nv12, std::uint32_t rate) {
  auto encoder = platform::open_h264_encoder(page.width, page.height, rate);
  auto decoder = platform::open_h264_decoder();
  if (!encoder || !decoder) return std::unexpected("no H.264 encoder or decoder");
  auto units = (*encoder)->encode(nv12, 0, true);
  if (!units || units->empty()) return std::unexpected("the encoder gave nothing");
  FirstPicture out;
  std::vector<platform::DecodedPicture> pictures;
  for (const Bytes& unit : *units) {
    out.key_frame_bytes += static_cast<double>(unit.size());
    auto decoded = (*decoder)->decode(unit);
    if (!decoded) return std::unexpected("the decoder failed");
    for (auto& d : *decoded) pictures.push_back(std::move(d));
  }
  if (pictures.size() != 1) return std::unexpected("not one picture");
  out.psnr_db = psnr(page, pictures.front());
  return out;
}

// At the starting bit rate, the goal; at two and three times that rate, what the goal would cost: the encoder
// holds a key frame to one second of its rate, and a page of dense text needs more than that.
void FirstPictureOfBusyText(benchmark::State& state) {
  constexpr std::uint32_t width = 1920, height = 1080;
  const Picture page = text_page(width, height);
  Bytes nv12;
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
  state.counters["bit_rate"] = rate;
  std::printf("first picture of a page of dense text, 1920x1080, at %u bits per second: %.1f dB PSNR "
              "(goal at least 30: %s), key frame %.0f bytes\n",
              rate, at_rate.psnr_db, at_rate.psnr_db >= 30 ? "met" : "MISSED", at_rate.key_frame_bytes);
  for (std::uint32_t times : {2u, 3u}) {
    auto r = first_picture(page, nv12, rate * times);
    if (!r) continue;
    std::printf("  the same page at %u times that rate: %.1f dB PSNR, key frame %.0f bytes\n", times, r->psnr_db,
                r->key_frame_bytes);
  }
}

BENCHMARK(ChangedBlocksUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeTile64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstPictureOfBusyText)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno

BENCHMARK_MAIN();
