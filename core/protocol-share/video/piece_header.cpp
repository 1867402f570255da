#include "protocol-share/video/piece_header.h"

namespace varno::video {

std::array<std::uint8_t, piece_header_size> encode_piece_header(const PieceHeader& h) noexcept {
  std::array<std::uint8_t, piece_header_size> out{};
  wire::write_be(out.data(), h.frame_id);
  wire::write_be(out.data() + 4, h.piece_index);
  wire::write_be(out.data() + 6, h.piece_count);
  out[8] = h.key_frame ? 1 : 0;
  wire::write_be(out.data() + 9, h.capture_ms);
  return out;
}

std::optional<PieceHeader> decode_piece_header(wire::ByteView piece) noexcept {
  if (piece.size() < piece_header_size) return std::nullopt;
  const std::uint8_t* p = piece.data();
  return PieceHeader{
      .frame_id = wire::read_be<std::uint32_t>(p),
      .piece_index = wire::read_be<std::uint16_t>(p + 4),
      .piece_count = wire::read_be<std::uint16_t>(p + 6),
      .key_frame = (p[8] & 1) != 0,
      .capture_ms = wire::read_be<std::uint32_t>(p + 9),
  };
}

}  // namespace varno::video
