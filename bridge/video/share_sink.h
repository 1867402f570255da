#pragma once
// The link between the capture side and the running sharer session. The capture loop in this process and the
// capture helper's threads hand over frames, tiles, the captured display and failures through these operations,
// and read the viewer's wishes (display, pause, key frame, refinement, bit rate, hold) through them. Each
// operation holds the sink lock for its own work only; without an attached session frames and tiles are dropped
// and the wishes read as their defaults.
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "media/pace_limit.h"
#include "media/picture_control.h"
#include "host/refine_areas.h"
#include "host/video_records.h"
#include "async/wake.h"
#include "async/shared_flag.h"
#include "async/queue.h"

namespace varno::video {

// The session's side of the sink, in this order; each part is shared with the sharer session.
struct ShareSinkWiring {
  std::shared_ptr<async::SharedFlag> keyframe_wanted;
  std::shared_ptr<media::RefineSlot> refine_slot;
  std::shared_ptr<host::RefineTileQueue> tile_queue;
  std::shared_ptr<media::PaceLimit> pace_limit;
  std::shared_ptr<media::PictureControl> picture_control;
  std::shared_ptr<async::Queue<std::uint32_t>> display_shown;  // read by the displays watcher
  std::shared_ptr<async::Queue<bool>> screen_hidden;           // read by the screen watcher
  std::shared_ptr<async::Wake> gave_up;                    // tells the sharing API that capture gave up
  std::shared_ptr<async::Wake> frames_watcher;             // notified with each frame queued, and at its close
};

class ShareSinkCell : public host::CaptureSink {
 public:
  // Attaches a session and gives the receiving end of a new frame queue of 4 for its video sender. A session
  // attached before is let go, which closes its frame queue.
  [[nodiscard]] std::shared_ptr<host::FrameQueue> attach_share_session(boost::asio::any_io_executor executor,
                                                                       ShareSinkWiring wiring);
  // Lets the session go (closing its frame queue), as stopping the capture does.
  void detach_share_session();

  // Notes when a capture started; the first frame after it logs how long it took.
  void mark_capture_start();

  // The frame's bitmap first removes the queued tiles it changed; then the frame is queued without waiting. A
  // full or closed queue drops it and asks for a key frame, so that the next frame decodes on its own.
  void on_frame(host::EncodedFrame frame) override;
  void on_raw_tile(host::RawTile tile) override;
  void on_display_shown(std::uint32_t display) override;
  void on_screen_hidden(bool hidden) override;
  [[nodiscard]] std::optional<std::uint32_t> requested_display() override;
  [[nodiscard]] bool is_paused() override;
  // The latest refine request as areas; nothing when none is pending or it does not describe the block grid.
  [[nodiscard]] std::optional<host::RefineRequest> take_refine_request() override;
  // The attached session's key-frame wish, refine slot, hold and picture control signal it; so do attaching and
  // letting go, which change every wish at once.
  [[nodiscard]] const async::ThreadWake& wishes_wake() override { return *wake_; }
  [[nodiscard]] double bit_rate_scale() override;
  [[nodiscard]] bool hold() override;
  // Takes the key-frame wish: true once per raise.
  [[nodiscard]] bool keyframe_asked() override;
  void capture_gave_up() override;

 private:
  // Letting a sink go closes its frame queue, which ends the session's video sender.
  struct Sink {
    Sink(std::shared_ptr<host::FrameQueue> frames, ShareSinkWiring wiring)
        : frames(std::move(frames)), wiring(std::move(wiring)) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink();
    std::shared_ptr<host::FrameQueue> frames;
    ShareSinkWiring wiring;
  };

  std::mutex start_lock_;
  std::optional<std::chrono::steady_clock::time_point> started_;
  std::mutex lock_;
  std::optional<Sink> sink_;
  const std::shared_ptr<async::ThreadWake> wake_ = std::make_shared<async::ThreadWake>();
};

// The one sink of the process, shared with the capture that feeds it.
[[nodiscard]] const std::shared_ptr<ShareSinkCell>& share_sink();

}  // namespace varno::video
