#include "protocol-share/video/frame_splitter.h"

#include <algorithm>

#include "protocol-share/video/piece_header.h"

namespace varno::video {

std::optional<std::vector<wire::Bytes>> FrameSplitter::split(const VideoFrame& frame, std::uint64_t mtu) {
  if (mtu <= piece_header_size) return std::nullopt;
  const std::uint64_t payload = mtu - piece_header_size;
  const std::uint64_t length = frame.data.size();
  std::uint64_t count = length / payload + (length % payload != 0 ? 1 : 0);
  if (count > max_pieces_sent) return std::nullopt;
  if (count == 0) count = 1;

  std::vector<wire::Bytes> pieces;
  pieces.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t begin = i * payload;
    const std::uint64_t end = begin + std::min(payload, length - begin);
    const auto header = encode_piece_header({
        .frame_id = frame.frame_id,
        .piece_index = static_cast<std::uint16_t>(i),
        .piece_count = static_cast<std::uint16_t>(count),
        .key_frame = frame.key_frame,
        .capture_ms = frame.capture_ms,
    });
    wire::Bytes piece;
    piece.reserve(header.size() + (end - begin));
    piece.insert(piece.end(), header.begin(), header.end());
    piece.insert(piece.end(), frame.data.begin() + static_cast<std::ptrdiff_t>(begin),
                 frame.data.begin() + static_cast<std::ptrdiff_t>(end));
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace varno::video
