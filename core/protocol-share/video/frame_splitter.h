#pragma once
// Cuts one encoded frame into pieces that each fit one datagram record.
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol-share/video/video_frame.h"
#include "wire/bytes.h"

namespace varno::video {

// The piece count is a 16-bit field.
inline constexpr std::uint64_t max_pieces_sent = 0xFFFF;

class FrameSplitter {
 public:
  // Pieces in index order, each the header followed by at most mtu - 13 bytes of the frame; an empty frame gives
  // one bare header. Absent when mtu leaves no room for payload or the frame would need more than 65,535 pieces.
  // mtu is the link's datagram payload limit, asked afresh for every frame.
  [[nodiscard]] static std::optional<std::vector<wire::Bytes>> split(const VideoFrame& frame, std::uint64_t mtu);
};

}  // namespace varno::video
