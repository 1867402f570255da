#include "api/vnc/vnc_shared.h"

namespace varno::vnc {

namespace {

constexpr std::uint32_t max_outstanding_requests = 2;

}  // namespace

void VncShared::end(std::uint8_t code) {
  // Under the picture lock, so that no show_framebuffer that looked before the end is still publishing after it.
  std::lock_guard lock(picture_lock);
  (void)ended.set(code);
}

void VncShared::show_framebuffer(const Framebuffer& framebuffer) {
  waiting_for_picture.store(false);
  media::Picture copy{framebuffer.pixels(), framebuffer.width(), framebuffer.height()};
  std::lock_guard lock(picture_lock);
  if (ended.ended()) return;
  if (off_screen) {
    pending_picture = std::move(copy);
    return;
  }
  updates_shown.fetch_add(1);
  pictures.show_picture(std::move(copy));
}

void VncShared::answer_request_locked() {
  if (requests_unanswered > 0) --requests_unanswered;
}

bool VncShared::take_request_room_locked() {
  if (requests_queued + requests_unanswered >= max_outstanding_requests) return false;
  ++requests_queued;
  return true;
}

void VncShared::request_written() {
  std::lock_guard lock(picture_lock);
  if (requests_queued > 0) --requests_queued;
  ++requests_unanswered;
}

}  // namespace varno::vnc
