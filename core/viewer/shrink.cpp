#include "viewer/shrink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varno::shrink {
namespace {

constexpr std::uint32_t half_weight = weight_one / 2;

std::uint8_t weighted_byte(std::uint32_t acc) {
  return static_cast<std::uint8_t>(std::min((acc + half_weight) >> 14, 255u));
}

#if defined(__SSE2__)
// One destination pixel from its source pixels. Sums stay within 32 bits: at most weight_one × 255 per byte.
// Two source pixels a step: their bytes interleaved channel by channel, so that one multiply-add gives each
// channel's two weighted terms. Weights are at most weight_one and fit 16-bit lanes.
void horizontal_pixel(const std::uint8_t* p, const std::uint32_t* weights, std::size_t n, std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k));
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
    const __m128i both = _mm_set1_epi32(static_cast<int>(weights[k] | weights[k + 1] << 16));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, both));
  }
  if (k < n) {
    std::int32_t last = 0;
    std::memcpy(&last, p + 4 * k, 4);
    const __m128i pixel = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pixel, _mm_set1_epi32(static_cast<int>(weights[k]))));
  }
  const __m128i rounded = _mm_srli_epi32(_mm_add_epi32(acc, _mm_set1_epi32(half_weight)), 14);
  const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(rounded, zero), zero));
  std::memcpy(out, &bytes, 4);
}
#else
void horizontal_pixel(const std::uint8_t* p, const std::uint32_t* weights, std::size_t n, std::uint8_t* out) {
  std::uint32_t acc[4] = {0, 0, 0, 0};
  for (std::size_t k = 0; k < n; ++k)
    for (int c = 0; c < 4; ++c) acc[c] += weights[k] * p[4 * k + c];
  for (int c = 0; c < 4; ++c) out[c] = weighted_byte(acc[c]);
}
#endif

void horizontal_pass(const media::Picture& in, const std::vector<WeightEntry>& table, std::uint32_t width,
                     wire::Bytes& out) {
  const std::size_t in_row = std::size_t{in.width} * 4, out_row = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < in.height; ++y) {
    const std::uint8_t* src = in.pixels.data() + y * in_row;
    std::uint8_t* dst = out.data() + y * out_row;
    for (std::uint32_t x = 0; x < width; ++x) {
      const WeightEntry& e = table[x];
      const std::size_t n = std::min<std::size_t>(e.weights.size(), in.width - e.first);
      horizontal_pixel(src + std::size_t{e.first} * 4, e.weights.data(), n, dst + 4 * x);
    }
  }
}

void vertical_pass(const wire::Bytes& in, std::uint32_t in_height, std::uint32_t width,
                   const std::vector<WeightEntry>& table, wire::Bytes& out) {
  const std::size_t row = std::size_t{width} * 4;
  std::vector<std::uint32_t> acc(row);
  for (std::size_t y = 0; y < table.size(); ++y) {
    const WeightEntry& e = table[y];
    std::fill(acc.begin(), acc.end(), 0);
    const std::size_t n = std::min<std::size_t>(e.weights.size(), in_height - e.first);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t* src = in.data() + (e.first + k) * row;
      const std::uint32_t w = e.weights[k];
      for (std::size_t i = 0; i < row; ++i) acc[i] += w * src[i];
    }
    std::uint8_t* dst = out.data() + y * row;
    for (std::size_t i = 0; i < row; ++i) dst[i] = weighted_byte(acc[i]);
  }
}

}  // namespace

std::vector<WeightEntry> box_weights(std::uint32_t source_length, std::uint32_t destination_length) {
  const double s = source_length;
  const double d = s / destination_length;
  std::vector<WeightEntry> table(destination_length);
  for (std::uint32_t f = 0; f < destination_length; ++f) {
    const double start = f * d;
    const double end = std::min((f + 1) * d, s);
    const auto first = static_cast<std::uint32_t>(std::max(std::floor(start), 0.0));
    const auto last = std::min(std::max(static_cast<std::uint64_t>(std::ceil(end)), std::uint64_t{first} + 1),
                               std::uint64_t{source_length});
    WeightEntry& e = table[f];
    e.first = first;
    std::int64_t sum = 0;
    for (std::uint64_t i = first; i < last; ++i) {
      const double covered = std::min(static_cast<double>(i + 1), end) - std::max(static_cast<double>(i), start);
      const double w = std::round(covered / d * weight_one);
      const auto weight = static_cast<std::uint32_t>(std::clamp(w, 0.0, 4294967295.0));
      e.weights.push_back(weight);
      sum += weight;
    }
    if (e.weights.empty()) continue;
    // Rounding leaves the entry a little off; the largest weight (the last of equal ones) takes the difference.
    // Above a ratio of about 181 the rounded weights can exceed the total by more than the largest of them holds;
    // that weight then drops to 0 and the next largest takes the rest, so the entry still totals exactly one and
    // a flat colour stays flat.
    while (sum != weight_one) {
      std::size_t largest = 0;
      for (std::size_t k = 0; k < e.weights.size(); ++k)
        if (e.weights[k] >= e.weights[largest]) largest = k;
      const std::int64_t fixed = std::max<std::int64_t>(std::int64_t{e.weights[largest]} + weight_one - sum, 0);
      sum += fixed - e.weights[largest];
      e.weights[largest] = static_cast<std::uint32_t>(fixed);
    }
  }
  return table;
}

media::Picture shrink_picture(const media::Picture& picture, std::uint32_t width, std::uint32_t height) {
  // The size check is made in 64 bits: a 32-bit product could wrap and let a short buffer pass.
  const auto bytes = media::pixel_bytes(picture.width, picture.height);
  if (width < 1 || width > picture.width || height < 1 || height > picture.height ||
      (width == picture.width && height == picture.height) || !bytes || picture.pixels.size() != *bytes)
    return picture;

  wire::Bytes between(std::size_t{width} * picture.height * 4);
  horizontal_pass(picture, box_weights(picture.width, width), width, between);
  media::Picture out{wire::Bytes(std::size_t{width} * height * 4), width, height};
  vertical_pass(between, picture.height, width, box_weights(picture.height, height), out.pixels);
  return out;
}

}  // namespace varno::shrink
