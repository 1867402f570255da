#pragma once
// A picture of 4-byte pixels, rows top to bottom without padding. The sharer captures BGRA pictures and the viewer
// shows RGBA ones; the layout is the same, only the channel order differs.
#include <cstdint>
#include <optional>

#include "wire/bytes.h"

namespace varno::media {

struct Picture {
  wire::Bytes pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const Picture&) const = default;
};

// The picture rows first to end - 1; none when end is not past first.
struct Rows {
  std::uint32_t first = 0;
  std::uint32_t end = 0;

  [[nodiscard]] bool empty() const noexcept { return end <= first; }
  // The fewest rows that hold both.
  [[nodiscard]] Rows operator|(Rows other) const noexcept {
    if (empty()) return other;
    if (other.empty()) return *this;
    return {first < other.first ? first : other.first, end > other.end ? end : other.end};
  }
  bool operator==(const Rows&) const = default;
};

// width × height × bytes_per_pixel in 64 bits, or nothing when it overflows. Sizes of pictures come from the
// peer, the decoder or the capture, so their products are never formed in 32 bits.
[[nodiscard]] inline std::optional<std::uint64_t> pixel_bytes(std::uint64_t width, std::uint64_t height,
                                                              std::uint64_t bytes_per_pixel = 4) noexcept {
  std::uint64_t area = 0, bytes = 0;
  if (__builtin_mul_overflow(width, height, &area) || __builtin_mul_overflow(area, bytes_per_pixel, &bytes))
    return std::nullopt;
  return bytes;
}

}  // namespace varno::media
