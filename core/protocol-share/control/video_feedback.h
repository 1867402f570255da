#pragma once
// The block grid that a RefineRequest lays over the picture, and the sharer's acceptance of a request.
#include <cstddef>
#include <cstdint>

#include "varno/share/v1/video_feedback.pb.h"
#include "wire/bytes.h"

namespace varno::share {

inline constexpr std::uint32_t refine_block_size = 64;
inline constexpr std::uint32_t refine_max_side = 8192;

// Blocks of 64 x 64 pixels, numbered row by row from the top-left one; the bitmap holds block k as bit k % 8 of
// byte k / 8, least significant bit first.
struct BlockGrid {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;

  [[nodiscard]] static BlockGrid covering(std::uint32_t width, std::uint32_t height);
  [[nodiscard]] std::uint64_t blocks() const { return std::uint64_t{columns} * rows; }
  [[nodiscard]] std::uint64_t bitmap_bytes() const { return (blocks() + 7) / 8; }
};

// Whether block k is asked for; the caller keeps k below the grid's block count.
[[nodiscard]] bool block_requested(wire::ByteView bitmap, std::uint64_t k);
void request_block(wire::Bytes& bitmap, std::uint64_t k);

// The sharer takes a request only with 1 <= width, height <= 8192 and a bitmap of exactly the grid's size;
// it ignores any other.
[[nodiscard]] bool refine_request_acceptable(const v1::RefineRequest& request);

}  // namespace varno::share
