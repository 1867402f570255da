#include "protocol-share/control/video_feedback.h"

namespace varno::share {

BlockGrid BlockGrid::covering(std::uint32_t width, std::uint32_t height) {
  const auto cells = [](std::uint32_t side) {
    return static_cast<std::uint32_t>((std::uint64_t{side} + refine_block_size - 1) / refine_block_size);
  };
  return {cells(width), cells(height)};
}

bool block_requested(wire::ByteView bitmap, std::uint64_t k) {
  const std::uint64_t byte = k / 8;
  return byte < bitmap.size() && (bitmap[static_cast<std::size_t>(byte)] >> (k % 8) & 1) != 0;
}

void request_block(wire::Bytes& bitmap, std::uint64_t k) {
  bitmap[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1u << (k % 8));
}

bool refine_request_acceptable(const v1::RefineRequest& request) {
  const auto in_range = [](std::uint32_t side) { return side >= 1 && side <= refine_max_side; };
  if (!in_range(request.width()) || !in_range(request.height())) return false;
  return request.blocks().size() == BlockGrid::covering(request.width(), request.height()).bitmap_bytes();
}

}  // namespace varno::share
