#include "viewer/shrink.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varno::shrink {
namespace {

constexpr std::uint32_t half_weight = weight_one / 2;

std::uint8_t weighted_byte(std::uint32_t acc) { return static_cast<std::uint8_t>(std::min((acc + half_weight) >> 14, 255u)); }

// Sums stay within 32 bits: at most weight_one × 255 per byte.
void horizontal_pass(const Picture& in, const std::vector<WeightEntry>& table, std::uint32_t width, Bytes& out) {
  const std::size_t in_row = std::size_t{in.width} * 4, out_row = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < in.height; ++y) {
    const std::uint8_t* src = in.pixels.data() + y * in_row;
    std::uint8_t* dst = out.data() + y * out_row;
    for (std::uint32_t x = 0; x < width; ++x) {
      const WeightEntry& e = table[x];
      const std::size_t n = std::min<std::size_t>(e.weights.size(), in.width - e.first);
      const std::uint8_t* p = src + std::size_t{e.first} * 4;
      std::uint32_t acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < n; ++k)
        for (int c = 0; c < 4; ++c) acc[c] += e.weights[k] * p[4 * k + c];
      for (int c = 0; c < 4; ++c) dst[4 * x + c] = weighted_byte(acc[c]);
    }
  }
}

void vertical_pass(const Bytes& in, std::uint32_t in_height, std::uint32_t width,
                   const std::vector<WeightEntry>& table, Bytes& out) {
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

Picture shrink_picture(const Picture& picture, std::uint32_t width, std::uint32_t height) {
  // The size check is made in 64 bits: a 32-bit product could wrap and let a short buffer pass.
  const auto bytes = pixel_bytes(picture.width, picture.height);
  if (width < 1 || width > picture.width || height < 1 || height > picture.height ||
      (width == picture.width && height == picture.height) || !bytes || picture.pixels.size() != *bytes)
    return picture;

  Bytes between(std::size_t{width} * picture.height * 4);
  horizontal_pass(picture, box_weights(picture.width, width), width, between);
  Picture out{Bytes(std::size_t{width} * height * 4), width, height};
  vertical_pass(between, picture.height, width, box_weights(picture.height, height), out.pixels);
  return out;
}

}  // namespace varno::shrink
