#include "host/video_records.h"

#include <algorithm>

#include "protocol-share/control/video_feedback.h"

namespace varno::host {
namespace {

constexpr std::uint64_t block_side = share::refine_block_size;

bool covered_by(const RawTile& tile, wire::ByteView bitmap) {
  if (tile.width == 0 || tile.height == 0) return false;
  const std::uint64_t columns = (std::uint64_t{tile.request_width} + block_side - 1) / block_side;
  const std::uint64_t x = tile.x, y = tile.y;
  for (std::uint64_t row = y / block_side; row < (y + tile.height + block_side - 1) / block_side; ++row)
    for (std::uint64_t column = x / block_side; column < (x + tile.width + block_side - 1) / block_side; ++column) {
      const std::uint64_t index = row * columns + column;
      if (index / 8 >= bitmap.size() || share::block_requested(bitmap, index)) return true;
    }
  return false;
}

}  // namespace

void RefineTileQueue::push_tile(RawTile tile) {
  {
    std::lock_guard guard(lock_);
    if (tile.pixels.size() > max_total - total_) return;
    total_ += tile.pixels.size();
    tiles_.push_back(std::move(tile));
  }
  wake_.notify_one();
}

void RefineTileQueue::drop_changed(const std::optional<wire::Bytes>& bitmap) {
  std::lock_guard guard(lock_);
  if (!bitmap) {
    tiles_.clear();
  } else {
    std::erase_if(tiles_, [&](const RawTile& tile) { return covered_by(tile, *bitmap); });
  }
  total_ = 0;
  for (const auto& tile : tiles_) total_ += tile.pixels.size();
}

boost::asio::awaitable<RawTile> RefineTileQueue::wait_next_queued_item() {
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (!tiles_.empty()) {
        RawTile tile = std::move(tiles_.front());
        tiles_.pop_front();
        total_ -= tile.pixels.size();
        co_return tile;
      }
    }
    auto woken = wake_.wait();
    co_await std::move(woken);
  }
}

std::uint64_t RefineTileQueue::total() {
  std::lock_guard guard(lock_);
  return total_;
}

std::size_t RefineTileQueue::size() {
  std::lock_guard guard(lock_);
  return tiles_.size();
}

}  // namespace varno::host
