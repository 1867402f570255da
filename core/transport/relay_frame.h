#pragma once
// The frames of the relay link: one WebSocket binary message each, a type byte, a big-endian stream id and
// the payload.
#include <cstddef>
#include <cstdint>

#include "wire/bytes.h"

namespace varno::transport {

enum class RelayFrameType : std::uint8_t { data = 0, end = 1, datagram = 2 };

inline constexpr std::size_t relay_frame_header_size = 5;
inline constexpr std::size_t relay_max_datagram_size = 1200;
// The most payload bytes one data frame carries as this link sends it.
inline constexpr std::size_t relay_max_data_payload = 16384;

[[nodiscard]] inline wire::Bytes make_relay_frame(RelayFrameType type, std::uint32_t stream_id,
                                                  wire::ByteView payload = {}) {
  wire::Bytes frame;
  frame.reserve(relay_frame_header_size + payload.size());
  frame.push_back(static_cast<std::uint8_t>(type));
  wire::append_be(frame, stream_id);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

}  // namespace varno::transport
