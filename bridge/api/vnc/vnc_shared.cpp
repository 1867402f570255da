#include "api/vnc/vnc_shared.h"

namespace varno::vnc {

void VncShared::end(std::uint8_t code) {
  // Under the picture lock, so that no show_framebuffer that looked before the end is still publishing after it.
  std::lock_guard lock(picture_lock);
  (void)ended.set(code);
}

void VncShared::show_framebuffer(const Framebuffer& framebuffer) {
  waiting_for_picture.store(false);
  Picture copy{framebuffer.pixels(), framebuffer.width(), framebuffer.height()};
  std::lock_guard lock(picture_lock);
  if (ended.ended()) return;
  if (off_screen) {
    pending_picture = std::move(copy);
    return;
  }
  updates_shown.fetch_add(1);
  pictures.show_picture(std::move(copy));
}

}  // namespace varno::vnc
