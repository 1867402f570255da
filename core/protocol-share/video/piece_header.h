#pragma once
// The 13-byte header in front of every video piece: which frame, which piece of how many, key flag and capture
// time. All numbers are big-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "wire/bytes.h"

namespace varno::video {

inline constexpr std::size_t piece_header_size = 13;

struct PieceHeader {
  std::uint32_t frame_id = 0;
  std::uint16_t piece_index = 0;
  std::uint16_t piece_count = 0;
  bool key_frame = false;
  std::uint32_t capture_ms = 0;

  bool operator==(const PieceHeader&) const = default;
};

// Writes the flags byte as 1 or 0.
[[nodiscard]] std::array<std::uint8_t, piece_header_size> encode_piece_header(const PieceHeader& header) noexcept;

// Reads the header at the front of a piece; absent when the piece is shorter than the header. Only bit 0 of the
// flags byte counts. The index and count are not checked against each other here: that is the receiver's rule.
[[nodiscard]] std::optional<PieceHeader> decode_piece_header(wire::ByteView piece) noexcept;

}  // namespace varno::video
