#pragma once
// Where the control messages of a running session take effect: the records of the session that the peer's
// messages update. The sharer's and the viewer's set-up build one from the session's shared state and keep it
// with the session; the control receive loop applies every message to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "media/picture_control.h"
#include "media/display_list.h"
#include "async/shared_flag.h"
#include "media/video_idle_queue.h"
#include "async/queue.h"
#include "session/control/clipboard_gate.h"
#include "session/control/status_cells.h"
#include "session/control/update_orders.h"
#include "session/control/update_offer.h"
#include "varno/share/v1/control.pb.h"
#include "varno/share/v1/video_feedback.pb.h"

namespace varno::session::inline control {

// Which end of the session holds the targets. Each message kind is sent by one side (file messages by both);
// a message of a kind that this side itself sends is not the peer's to give and is dropped.
enum class SessionSide : std::uint8_t { sharer, viewer };

// File offers, answers, cancels and completions for the session's file transfer.
using FileControlQueue = async::Queue<share::v1::ControlMessage>;

// The viewer's video code takes VideoIdle through a queue that is replaced whenever its video task starts
// again; the dispatch pushes into whichever queue is installed at that moment.
class VideoIdleSlot {
 public:
  // Installs a new queue and closes the one it replaces, whose reader then sees its end.
  [[nodiscard]] std::shared_ptr<varno::media::VideoIdleQueue> renew();
  // Pushes into the installed queue; nothing when none is installed or its reader closed it.
  void push(std::uint32_t last_frame);

 private:
  std::mutex lock_;
  std::shared_ptr<varno::media::VideoIdleQueue> queue_;
};

struct ControlTargets {
  SessionSide side = SessionSide::sharer;
  // Raised by KeyframeRequest; read by the sharer's video pipeline.
  std::shared_ptr<async::SharedFlag> keyframe_request;
  // Queues a resend of the frame's pieces (none listed: the whole frame) with the sharer's video sender.
  std::function<void(std::uint32_t frame_id, std::vector<std::uint32_t> pieces)> resend;
  // Keeps the request as the latest refinement request of the sharer's video sender.
  std::function<void(share::v1::RefineRequest)> refine;
  VideoIdleSlot video_idle;
  std::shared_ptr<StatusCells> status;
  // None when the session has no clipboard.
  std::optional<ClipboardGate> clipboard;
  // None when the session carries no files.
  std::shared_ptr<FileControlQueue> file_control;
  std::shared_ptr<varno::media::PictureControl> picture;
  std::shared_ptr<varno::media::DisplayList> displays;
  // The sharer's: the viewer's orders to update now.
  std::shared_ptr<UpdateOrders> update_orders;
  // The viewer's: what the sharer offered. The sharer's: what it offered itself, which an update order from
  // the viewer must name.
  std::shared_ptr<UpdateOffer> update_offer;
};

}  // namespace varno::session::control
