#pragma once
// The first plaintext byte of every record: which logical channel of a peer connection the record belongs to.
#include <cstdint>
#include <string>

#include "wire/fail_fast.h"

namespace varno::secure {

// Control messages; also every message record of the signalling that travels inside relayed peer messages.
inline constexpr std::uint8_t control_channel = 1;
// Video pieces, as datagram records; no stream carries this byte.
inline constexpr std::uint8_t video_piece_channel = 2;
inline constexpr std::uint8_t refine_tile_channel = 3;
inline constexpr std::uint8_t input_channel = 4;
// Changed-block bitmaps of video frames, as datagram records; no stream carries this byte either.
inline constexpr std::uint8_t changed_blocks_channel = 9;
inline constexpr std::uint8_t clipboard_channel = 10;
inline constexpr std::uint8_t file_channel = 11;

// Streams announced with another byte are closed, datagrams carrying another byte are dropped.
[[nodiscard]] constexpr bool valid_channel_byte(std::uint8_t channel) { return channel >= 1 && channel <= 11; }

// This program only ever opens channels and sends datagrams of the bytes above: another byte is a fault of the
// program, which ends it.
inline void require_valid_channel_byte(std::uint8_t channel) {
  if (valid_channel_byte(channel)) return;
  wire::fail_fast("channel byte " + std::to_string(channel) + " is out of range");
}

}  // namespace varno::secure
