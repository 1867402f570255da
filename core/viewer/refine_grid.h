#pragma once
// The viewer's refinement state: the decoded picture cut into 64 × 64 blocks, when each block last changed, and
// the lossless pixels of the blocks that a refinement tile made exact and that have not changed since.
//
// One grid belongs to the decoder thread; nothing here locks or waits. Time enters only through `now`.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "wire/bytes.h"

namespace varno::refine {

using Instant = std::chrono::steady_clock::time_point;

// A received refinement tile after decoding: RGBA pixels (A = 255), rows without padding, at (x, y) of the
// captured picture.
struct DecodedTile {
  wire::Bytes pixels;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t capture_ms = 0;
};

// Blocks to ask the sharer for, with the picture size they refer to.
struct BlockRequest {
  wire::Bytes blocks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const BlockRequest&) const = default;
};

class RefineGrid {
 public:
  static constexpr std::chrono::milliseconds quiet_time{300};
  static constexpr std::chrono::seconds ask_again_after{10};

  // Takes a decoded RGBA picture of width × height before it is shown: a new size resets every block; the blocks
  // set in `bitmap` (every block when there is none, or when its length does not fit the grid) changed in the
  // picture captured at `generation`. The grid keeps a copy of the picture and then lays the still current
  // lossless blocks over `picture` in place.
  void update(std::uint32_t width, std::uint32_t height, wire::Bytes& picture, std::uint32_t generation,
              const std::optional<wire::Bytes>& bitmap, Instant now);

  // Marks blocks as changed for a frame that was decoded without a picture.
  void mark_changed(std::uint32_t generation, const std::optional<wire::Bytes>& bitmap, Instant now);

  // Copies every refined block from the lossless pixels into `picture` (the grid's size).
  void overlay(wire::Bytes& picture) const;

  // Keeps the tile's pixels for the blocks it covers that did not change after its capture. Gives the picture to
  // show when any block took them; nothing when the tile does not fit the grid's blocks or all of them changed.
  [[nodiscard]] std::optional<wire::Bytes> apply_tile(const DecodedTile& tile);

  // The blocks quiet for 300 ms and not refined that were not asked for within the last 10 s; marks them asked.
  [[nodiscard]] std::optional<BlockRequest> due_request(Instant now);

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  std::size_t block_count() const noexcept { return blocks_.size(); }
  bool refined(std::size_t block) const { return blocks_.at(block).refined; }

 private:
  struct Block {
    Instant changed_at;
    std::optional<Instant> requested_at;
    std::uint32_t generation = 0;
    bool refined = false;
  };

  // Copies the refined blocks' lossless pixels of picture row `line` over `row`, that row of a picture.
  void overlay_row(std::uint32_t line, std::uint8_t* row) const;

  wire::Bytes picture_;
  wire::Bytes overlay_;
  std::vector<Block> blocks_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t columns_ = 0;
};

}  // namespace varno::refine
