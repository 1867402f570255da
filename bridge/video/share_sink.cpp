#include "video/share_sink.h"

#include <utility>

#include "wire/debug_log.h"

namespace varno::video {

// The session's watchers end with their notice queues, as its video sender ends with its frames.
ShareSinkCell::Sink::~Sink() {
  frames->close();
  if (wiring.display_shown) wiring.display_shown->close();
  if (wiring.screen_hidden) wiring.screen_hidden->close();
}

std::shared_ptr<host::FrameQueue> ShareSinkCell::attach_share_session(boost::asio::any_io_executor executor,
                                                                      ShareSinkWiring wiring) {
  auto frames = std::make_shared<host::FrameQueue>(host::frame_queue_capacity, wiring.frames_watcher);
  wiring.keyframe_wanted->wake_on_change(wake_);
  wiring.refine_slot->wake_on_change(wake_);
  wiring.pace_limit->wake_on_change(wake_);
  wiring.picture_control->wake_on_change(wake_);
  std::lock_guard guard(lock_);
  sink_.reset();
  sink_.emplace(frames, std::move(wiring));
  wake_->signal();
  return frames;
}

void ShareSinkCell::detach_share_session() {
  std::lock_guard guard(lock_);
  sink_.reset();
  wake_->signal();
}

void ShareSinkCell::mark_capture_start() {
  std::lock_guard guard(start_lock_);
  started_ = std::chrono::steady_clock::now();
}

void ShareSinkCell::on_frame(host::EncodedFrame frame) {
  std::optional<std::chrono::steady_clock::time_point> started;
  {
    std::lock_guard guard(start_lock_);
    started = std::exchange(started_, std::nullopt);
  }
  if (started)
    wire::debug_logf("first frame %lld ms after capture started",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - *started)
                                                .count()));
  std::lock_guard guard(lock_);
  if (!sink_) return;
  sink_->wiring.tile_queue->drop_changed(frame.changed);
  // The log has no line per frame: a full queue drops frames at the video's rate.
  if (!sink_->frames->try_push(std::move(frame))) sink_->wiring.keyframe_wanted->raise();
}

void ShareSinkCell::on_raw_tile(host::RawTile tile) {
  std::lock_guard guard(lock_);
  if (sink_) sink_->wiring.tile_queue->push_tile(std::move(tile));
}

void ShareSinkCell::on_display_shown(std::uint32_t display) {
  std::lock_guard guard(lock_);
  if (sink_) (void)sink_->wiring.display_shown->try_push(display);
}

void ShareSinkCell::on_screen_hidden(bool hidden) {
  std::lock_guard guard(lock_);
  if (sink_) (void)sink_->wiring.screen_hidden->try_push(hidden);
}

std::optional<std::uint32_t> ShareSinkCell::requested_display() {
  std::lock_guard guard(lock_);
  return sink_ ? sink_->wiring.picture_control->requested_display() : std::nullopt;
}

bool ShareSinkCell::is_paused() {
  std::lock_guard guard(lock_);
  return sink_ && sink_->wiring.picture_control->is_paused();
}

std::optional<host::RefineRequest> ShareSinkCell::take_refine_request() {
  std::optional<share::v1::RefineRequest> request;
  {
    std::lock_guard guard(lock_);
    if (sink_) request = sink_->wiring.refine_slot->take();
  }
  if (!request) return std::nullopt;
  const std::string& blocks = request->blocks();
  auto areas =
      refine::areas_from_blocks(request->width(), request->height(),
                                wire::ByteView(reinterpret_cast<const std::uint8_t*>(blocks.data()), blocks.size()));
  if (!areas) return std::nullopt;
  return host::RefineRequest{request->width(), request->height(), std::move(*areas)};
}

double ShareSinkCell::bit_rate_scale() {
  std::lock_guard guard(lock_);
  return sink_ ? sink_->wiring.pace_limit->limit() / 1000.0 : 1.0;
}

bool ShareSinkCell::hold() {
  std::lock_guard guard(lock_);
  return sink_ && sink_->wiring.pace_limit->hold();
}

bool ShareSinkCell::keyframe_asked() {
  bool asked = false;
  {
    std::lock_guard guard(lock_);
    asked = sink_ && sink_->wiring.keyframe_wanted->take();
  }
  if (asked) wire::debug_log("keyframe asked");
  return asked;
}

void ShareSinkCell::capture_gave_up() {
  wire::debug_log("capture gave up");
  std::lock_guard guard(lock_);
  if (sink_) sink_->wiring.gave_up->notify_one();
}

const std::shared_ptr<ShareSinkCell>& share_sink() {
  // Never destroyed: a share handle let go on the runtime's threads still detaches its session while the
  // process exits.
  static const auto* const cell = new std::shared_ptr<ShareSinkCell>(std::make_shared<ShareSinkCell>());
  return *cell;
}

}  // namespace varno::video
