#include "viewer/refine_grid.h"

#include <algorithm>
#include <cstring>

#include "media/picture.h"
#include "protocol-share/control/video_feedback.h"

namespace varno::refine {
namespace {

constexpr std::uint32_t block_side = share::refine_block_size;

}  // namespace

void RefineGrid::overlay_row(std::uint32_t line, std::uint8_t* row) const {
  const std::size_t first_block = std::size_t{line / block_side} * columns_;
  const std::uint64_t stride = std::uint64_t{width_} * 4;
  // Neighbouring refined blocks are copied as one run.
  for (std::uint32_t column = 0; column < columns_;) {
    if (!blocks_[first_block + column].refined) {
      ++column;
      continue;
    }
    std::uint32_t end = column;
    while (end < columns_ && blocks_[first_block + end].refined) ++end;
    const std::uint64_t x = std::uint64_t{column} * block_side;
    const std::uint64_t x_end = std::min<std::uint64_t>(width_, std::uint64_t{end} * block_side);
    std::memcpy(row + x * 4, overlay_.data() + line * stride + x * 4, static_cast<std::size_t>((x_end - x) * 4));
    column = end;
  }
}

void RefineGrid::update(std::uint32_t width, std::uint32_t height, wire::Bytes& picture, std::uint32_t generation,
                        const std::optional<wire::Bytes>& bitmap, Instant now) {
  if (width != width_ || height != height_ || picture.size() != picture_.size()) {
    width_ = width;
    height_ = height;
    picture_.assign(picture.size(), 0);
    overlay_.assign(picture.size(), 0);
    blocks_.clear();
    // Blocks only for a picture that holds exactly its size, so that every block's rows lie inside the buffers.
    if (media::pixel_bytes(width, height) == picture.size()) {
      const auto grid = share::BlockGrid::covering(width, height);
      columns_ = grid.columns;
      blocks_.assign(static_cast<std::size_t>(grid.blocks()), Block{now, std::nullopt, 0, false});
    }
  }
  if (blocks_.empty()) return;
  mark_changed(generation, bitmap, now);
  // Row by row, each row kept as decoded and then overlaid while it is still in the cache.
  const std::size_t stride = std::size_t{width_} * 4;
  for (std::uint32_t line = 0; line < height_; ++line) {
    std::uint8_t* row = picture.data() + line * stride;
    std::memcpy(picture_.data() + line * stride, row, stride);
    overlay_row(line, row);
  }
}

void RefineGrid::mark_changed(std::uint32_t generation, const std::optional<wire::Bytes>& bitmap, Instant now) {
  const Block changed{now, std::nullopt, generation, false};
  if (bitmap && bitmap->size() == (blocks_.size() + 7) / 8) {
    for (std::size_t k = 0; k < blocks_.size(); ++k)
      if (share::block_requested(*bitmap, k)) blocks_[k] = changed;
  } else {
    std::fill(blocks_.begin(), blocks_.end(), changed);
  }
}

void RefineGrid::overlay(wire::Bytes& picture) const {
  if (picture.size() != overlay_.size() || blocks_.empty()) return;
  for (std::uint32_t line = 0; line < height_; ++line) overlay_row(line, picture.data() + std::size_t{line} * width_ * 4);
}

std::optional<wire::Bytes> RefineGrid::apply_tile(const DecodedTile& tile) {
  if (blocks_.empty()) return std::nullopt;
  const std::uint64_t x = tile.x, y = tile.y, w = tile.width, h = tile.height;
  const std::uint64_t length = w * h * 4;
  if (length == 0 || length != tile.pixels.size()) return std::nullopt;
  const std::uint64_t x_end = std::min<std::uint64_t>(x + w, 0xFFFF'FFFF);
  const std::uint64_t y_end = std::min<std::uint64_t>(y + h, 0xFFFF'FFFF);
  if (x_end > width_ || y_end > height_) return std::nullopt;
  if (x % block_side != 0 || y % block_side != 0) return std::nullopt;
  if (x_end != width_ && x_end % block_side != 0) return std::nullopt;
  if (y_end != height_ && y_end % block_side != 0) return std::nullopt;

  const std::uint64_t stride = std::uint64_t{width_} * 4;
  bool took = false;
  for (std::uint64_t row = y / block_side; row < (y_end + block_side - 1) / block_side; ++row) {
    for (std::uint64_t column = x / block_side; column < (x_end + block_side - 1) / block_side; ++column) {
      Block& block = blocks_[static_cast<std::size_t>(row * columns_ + column)];
      // A block that changed in a later picture than the tile's keeps its newer, lossy pixels.
      if (block.generation > tile.capture_ms) continue;
      const std::uint64_t block_x = column * block_side;
      const std::uint64_t block_w = std::min<std::uint64_t>(width_, block_x + block_side) - block_x;
      const std::uint64_t top = row * block_side;
      const std::uint64_t bottom = std::min<std::uint64_t>(height_, top + block_side);
      for (std::uint64_t line = top; line < bottom; ++line) {
        const std::uint64_t from = (block_x - x) * 4 + (line - y) * w * 4;
        std::memcpy(overlay_.data() + line * stride + block_x * 4, tile.pixels.data() + from, block_w * 4);
      }
      block.refined = true;
      took = true;
    }
  }
  if (!took) return std::nullopt;
  wire::Bytes shown = picture_;
  overlay(shown);
  return shown;
}

std::optional<BlockRequest> RefineGrid::due_request(Instant now) {
  BlockRequest request{wire::Bytes((blocks_.size() + 7) / 8, 0), width_, height_};
  bool any = false;
  for (std::size_t k = 0; k < blocks_.size(); ++k) {
    Block& block = blocks_[k];
    if (block.refined || now - block.changed_at < quiet_time) continue;
    if (block.requested_at && now - *block.requested_at < ask_again_after) continue;
    block.requested_at = now;
    share::request_block(request.blocks, k);
    any = true;
  }
  if (!any) return std::nullopt;
  return request;
}

}  // namespace varno::refine
