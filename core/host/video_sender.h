#pragma once
// The sharer's video sender: takes encoded frames from the capture side, paces them, numbers them, cuts them
// into video pieces and sends them as datagrams, each frame after its changed-block bitmap; answers resend
// requests from the pieces it keeps; tells the viewer when no frame came for a while; and runs, as a task of its
// own, the refinement-tile sender.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "media/pace_limit.h"
#include "media/picture_control.h"
#include "host/video_records.h"
#include "async/clock.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "async/shared_flag.h"
#include "async/wake.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/secure_error.h"

namespace varno::host {

struct VideoSenderWiring {
  std::shared_ptr<FrameQueue> frames;
  secure::SecureConnection connection;
  std::shared_ptr<secure::SharedControlSender> control;
  std::shared_ptr<RefineTileQueue> tile_queue;
  std::shared_ptr<media::ResendQueue> resends;
  // The watcher both queues were made with, on which the sender waits for either.
  std::shared_ptr<async::Wake> inputs;
  std::shared_ptr<async::SharedFlag> keyframe_wanted;
  std::shared_ptr<media::PictureControl> picture_control;
  std::shared_ptr<media::PaceLimit> pace_limit;
  std::shared_ptr<async::Clock> clock = std::make_shared<async::SteadyClock>();
  // Called after each picture sent, never for one dropped while paused: the session's note of activity.
  std::function<void()> picture_sent;
};

// Ends with success once the frame queue is closed and empty; otherwise with the error of the datagram or
// control send that failed, or Protocol "video frame does not fit" for a frame the splitter refuses. Ending stops
// the refinement-tile sender.
[[nodiscard]] boost::asio::awaitable<std::expected<void, secure::SecureError>> run_video_sender(
    VideoSenderWiring wiring);

// The refinement-tile sender alone: opens the tile channel before its first tile and writes each queued tile,
// encoded, as one length-delimited RefineTile. Tiles that cannot be encoded are dropped; a failure to open or
// write ends it.
[[nodiscard]] boost::asio::awaitable<void> send_refine_tiles(secure::SecureConnection connection,
                                                             std::shared_ptr<RefineTileQueue> tiles);

}  // namespace varno::host
