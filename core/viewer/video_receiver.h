#pragma once
// The viewer's video receiver: takes video pieces and changed-block bitmaps off the media link, reassembles
// frames, asks the sharer for what is missing, and hands complete frames and bitmaps to the decoder thread. Also
// the two small tasks around it: the refinement-request sender and the refinement-tile receiver.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "async/clock.h"
#include "async/task_group.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "async/shared_flag.h"
#include "media/video_idle_queue.h"
#include "async/queue.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/message_reader.h"
#include "protocol-share/secure/secure_error.h"
#include "protocol-share/video/frame_assembler.h"
#include "viewer/decode_queue.h"
#include "viewer/refine_grid.h"

namespace varno::viewer {

// What the viewer received, for its statistics and its first-frame report.
struct VideoCounters {
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> bytes{0};
};

struct VideoReceiverWiring {
  secure::SecureConnection connection;
  std::shared_ptr<media::VideoIdleQueue> idle;
  std::shared_ptr<async::SharedFlag> keyframe_wanted;  // raised by the decoder thread, and here when a frame is dropped
  std::shared_ptr<secure::SharedControlSender> control;
  DecodeSender decode;
  std::shared_ptr<VideoCounters> counters;
  std::shared_ptr<async::Clock> clock = std::make_shared<async::SteadyClock>();
};

// Runs until the media link closes or fails, or a repair request fails, and gives that error. The assembler
// belongs to the loop while it runs; the caller may read its counters afterwards.
[[nodiscard]] boost::asio::awaitable<secure::SecureError> run_video_receiver(
    VideoReceiverWiring wiring, std::shared_ptr<video::FrameAssembler> assembler);

// Sends VideoResend for each frame of the repair, then KeyframeRequest when it asks for one, all under the control
// sender's lock. An empty repair sends nothing and takes no lock.
[[nodiscard]] boost::asio::awaitable<std::expected<void, secure::SecureError>> request_video_repair(
    video::VideoRepair repair, std::shared_ptr<secure::SharedControlSender> control);

// Starts the refinement-request sender in the owner's task group and gives the function through which the decoder
// thread hands it requests. The sender ends when that function and all its copies are gone, when a send fails
// or with the group; requests given after that are dropped.
[[nodiscard]] std::function<void(refine::BlockRequest)> spawn_refine_sender(
    async::TaskGroup& tasks, std::shared_ptr<secure::SharedControlSender> control);

// Reads RefineTile messages from the tile channel the sharer opened, decodes them and queues them for the decoder
// thread. Refused tiles are dropped. Ends with the channel's error, Protocol "invalid refine message" for a message
// that does not decode, or success when the decoder is gone.
[[nodiscard]] boost::asio::awaitable<std::expected<void, secure::SecureError>> receive_refine_tiles(
    secure::MessageReader tiles, DecodeSender decode);

}  // namespace varno::viewer
