#include "media/color.h"

#include <algorithm>

namespace varno::color {
namespace {

bool holds_picture(const Picture& p) {
  const auto bytes = pixel_bytes(p.width, p.height);
  return bytes && p.pixels.size() >= *bytes;
}

// The sums stay within 16 bits (at most 56,228), which lets the compiler work on many pixels at once.
void luma_row(const std::uint8_t* bgra, std::uint8_t* luma, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint16_t b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
    const auto sum = static_cast<std::uint16_t>(47 * r + 157 * g + 16 * b + 128);
    luma[x] = static_cast<std::uint8_t>((sum >> 8) + 16);
  }
}

// One chroma row from two picture rows: each (U, V) pair from the mean colour of a 2 × 2 block. The signed sums
// lie within ±28,688, and >> on them is an arithmetic shift.
void chroma_row(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* uv, std::uint32_t pairs) {
  for (std::uint32_t j = 0; j < pairs; ++j) {
    const std::uint8_t* t = top + 8 * j;
    const std::uint8_t* u = bottom + 8 * j;
    const int b = (t[0] + t[4] + u[0] + u[4] + 2) >> 2;
    const int g = (t[1] + t[5] + u[1] + u[5] + 2) >> 2;
    const int r = (t[2] + t[6] + u[2] + u[6] + 2) >> 2;
    uv[2 * j] = static_cast<std::uint8_t>(((-26 * r - 86 * g + 112 * b + 128) >> 8) + 128);
    uv[2 * j + 1] = static_cast<std::uint8_t>(((112 * r - 102 * g - 10 * b + 128) >> 8) + 128);
  }
}

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void rgba_pixel(int y, int u, int v, std::uint8_t* out) {
  const int c = 298 * y - 4640;
  out[0] = clamp_byte((c + 459 * v) >> 8);
  out[1] = clamp_byte((c - 55 * u - 136 * v) >> 8);
  out[2] = clamp_byte((c + 541 * u) >> 8);
  out[3] = 255;
}

void rgba_row(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out, std::uint32_t width) {
  const std::uint32_t pairs = width / 2;
  for (std::uint32_t j = 0; j < pairs; ++j) {
    const int u = uv[2 * j] - 128, v = uv[2 * j + 1] - 128;
    rgba_pixel(luma[2 * j], u, v, out + 8 * j);
    rgba_pixel(luma[2 * j + 1], u, v, out + 8 * j + 4);
  }
  if (width % 2 != 0) rgba_pixel(luma[width - 1], uv[width - 1] - 128, uv[width] - 128, out + 4 * (width - 1));
}

}  // namespace

void half_size(const Picture& source, Picture& destination) {
  if (!holds_picture(source)) {
    destination.pixels.clear();
    destination.width = destination.height = 0;
    return;
  }
  const std::uint32_t w = source.width / 2, h = source.height / 2;
  const std::size_t source_row = std::size_t{source.width} * 4, row = std::size_t{w} * 4;
  destination.width = w;
  destination.height = h;
  destination.pixels.resize(row * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* top = source.pixels.data() + 2 * y * source_row;
    const std::uint8_t* bottom = top + source_row;
    std::uint8_t* out = destination.pixels.data() + y * row;
    for (std::size_t i = 0; i < row; ++i) {
      const std::size_t s = 2 * i - i % 4;  // the same byte of the block's left pixel
      out[i] = static_cast<std::uint8_t>((top[s] + top[s + 4] + bottom[s] + bottom[s + 4] + 2) >> 2);
    }
  }
}

void bgra_to_nv12(const Picture& source, Bytes& destination) {
  if (!holds_picture(source)) {
    destination.clear();
    return;
  }
  const std::size_t w = source.width, h = source.height;
  const std::size_t luma_bytes = w * h;
  destination.resize(3 * luma_bytes / 2);
  const std::uint8_t* in = source.pixels.data();
  std::uint8_t* luma = destination.data();
  std::uint8_t* chroma = destination.data() + luma_bytes;
  // Row pairs at a time, so that the chroma step reads rows the luma step has just brought into the cache.
  for (std::size_t m = 0; m < h / 2; ++m) {
    const std::uint8_t* top = in + 2 * m * w * 4;
    const std::uint8_t* bottom = top + w * 4;
    luma_row(top, luma + 2 * m * w, source.width);
    luma_row(bottom, luma + (2 * m + 1) * w, source.width);
    chroma_row(top, bottom, chroma + m * w, source.width / 2);
  }
  if (h % 2 != 0) luma_row(in + (h - 1) * w * 4, luma + (h - 1) * w, source.width);
}

std::optional<Bytes> nv12_to_rgba(const Nv12View& view) {
  const std::uint64_t w = view.width, h = view.height;
  if (w < 1 || w > max_nv12_side || h < 1 || h > max_nv12_side || w * h > max_nv12_pixels) return std::nullopt;
  const std::uint64_t even_width = w + w % 2;
  if (view.luma_stride < w || view.chroma_stride < even_width) return std::nullopt;
  std::uint64_t luma_needed = 0, chroma_needed = 0;
  if (__builtin_mul_overflow(h - 1, view.luma_stride, &luma_needed) ||
      __builtin_add_overflow(luma_needed, w, &luma_needed) ||
      __builtin_mul_overflow((h + 1) / 2 - 1, view.chroma_stride, &chroma_needed) ||
      __builtin_add_overflow(chroma_needed, even_width, &chroma_needed))
    return std::nullopt;
  if (view.luma.size() < luma_needed || view.chroma.size() < chroma_needed) return std::nullopt;

  Bytes out(w * h * 4);
  for (std::uint64_t y = 0; y < h; ++y)
    rgba_row(view.luma.data() + y * view.luma_stride, view.chroma.data() + (y / 2) * view.chroma_stride,
             out.data() + y * w * 4, view.width);
  return out;
}

}  // namespace varno::color
