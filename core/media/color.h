#pragma once
// Integer colour conversions between the captured BGRA pictures, the encoder's and decoder's NV12 and the viewer's
// RGBA pictures: ITU-R BT.709 in limited range (luma 16 to 235, chroma 16 to 240 around 128), with 8 fractional
// bits. All run once per frame, on whole pictures or, for the encoder, on the rows that changed.
#include <cstdint>
#include <optional>
#include <span>

#include "media/picture.h"
#include "wire/bytes.h"

namespace varno::color {

// Halves a BGRA picture: each destination byte is the rounded mean of that byte in a 2 × 2 source block; an odd
// last column or row is dropped. The destination's storage is reused. A source whose buffer is shorter than its
// size says gives an empty 0 × 0 destination.
void half_size(const media::Picture& source, media::Picture& destination);

// Converts a BGRA picture to NV12 (luma plane, then interleaved U, V rows, both with stride width). The
// destination is resized to (3 × width × height) / 2 bytes with its storage reused; bytes that no pixel maps to
// (odd sizes) keep their old value. A source whose buffer is shorter than its size says gives an empty buffer.
void bgra_to_nv12(const media::Picture& source, wire::Bytes& destination);

// The same for the picture rows in `rows` (widened to whole row pairs) of a destination that already holds the
// NV12 of a picture of the source's size, whose other rows equal the source's; otherwise the whole picture.
void bgra_to_nv12(const media::Picture& source, wire::Bytes& destination, std::span<const media::Rows> rows);

// The decoder's NV12 output: two planes with their row strides in bytes. Chroma row y / 2 serves picture row y,
// and its U, V pair at byte 2 × (x / 2) serves column x.
struct Nv12View {
  wire::ByteView luma;
  wire::ByteView chroma;
  std::uint64_t luma_stride = 0;
  std::uint64_t chroma_stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::uint32_t max_nv12_side = 8192;
inline constexpr std::uint64_t max_nv12_pixels = 7680ull * 4320;

// Converts NV12 to RGBA (A 255), or nothing when the sizes are out of range or the planes are too short for them.
[[nodiscard]] std::optional<wire::Bytes> nv12_to_rgba(const Nv12View& view);

}  // namespace varno::color
