#pragma once
// The records that the sharer's video sender shares with the capture side: encoded frames and raw refinement
// tiles. The requests it takes from the control-message dispatch are the viewer's video requests.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "host/capture_sink.h"
#include "async/wake.h"
#include "async/queue.h"
#include "media/video_requests.h"
#include "wire/bytes.h"

namespace varno::host {

// Frames on their way from the capture side, which never waits: a full queue drops the frame.
inline constexpr std::size_t frame_queue_capacity = 4;
using FrameQueue = async::Queue<EncodedFrame>;

// Raw tiles from the capture side on their way to the refinement-tile sender, bounded by their pixel bytes.
class RefineTileQueue {
 public:
  static constexpr std::uint64_t max_total = 0x4000000;


  // Appends the tile unless that would take the queued pixel bytes above max_total; then it is dropped.
  void push_tile(RawTile tile);

  // Removes every queued tile that a set bit of the frame's changed-block bitmap covers (each tile on the block
  // grid of its request's width; a block beyond the bitmap counts as set), and every tile without a bitmap.
  void drop_changed(const std::optional<wire::Bytes>& bitmap);

  // The oldest queued tile, waiting for one when none is queued.
  [[nodiscard]] boost::asio::awaitable<RawTile> wait_next_queued_item();

  [[nodiscard]] std::uint64_t total();
  [[nodiscard]] std::size_t size();

 private:
  async::Wake wake_;
  std::mutex lock_;
  std::deque<RawTile> tiles_;
  std::uint64_t total_ = 0;
};

}  // namespace varno::host
