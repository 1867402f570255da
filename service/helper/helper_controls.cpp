#include "helper/helper_controls.h"

#include <utility>

#include "helper/helper_commands.h"

namespace varno::service::inline helper {

std::optional<std::uint32_t> FramesPipeSink::requested_display() {
  std::lock_guard lock(controls_->display_lock);
  return controls_->display.display_id;
}

bool FramesPipeSink::is_paused() {
  std::lock_guard lock(controls_->display_lock);
  return controls_->display.paused;
}

bool FramesPipeSink::keyframe_asked() { return controls_->keyframe_requested.exchange(false); }

bool FramesPipeSink::hold() { return controls_->bit_rate.hold.load(); }

double FramesPipeSink::bit_rate_scale() { return controls_->bit_rate.scale_permille.load() / 1000.0; }

std::optional<host::RefineRequest> FramesPipeSink::take_refine_request() {
  std::lock_guard lock(controls_->refine_lock);
  return std::exchange(controls_->refine, std::nullopt);
}

void FramesPipeSink::on_frame(host::EncodedFrame frame) { write(encode_encoded_frame(frame)); }

void FramesPipeSink::on_raw_tile(host::RawTile tile) { write(encode_raw_tile(tile)); }

void FramesPipeSink::on_display_shown(std::uint32_t display) { write(encode_display_notice(display)); }

void FramesPipeSink::capture_gave_up() { close(); }

void FramesPipeSink::close() {
  std::lock_guard lock(writer_lock_);
  frames_ = platform::PipeStream();
}

void FramesPipeSink::write(const wire::Bytes& message) {
  std::lock_guard lock(writer_lock_);
  if (frames_.is_open()) (void)frames_.write_all(message);
}

}  // namespace varno::service::helper
