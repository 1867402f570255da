#pragma once
// The state that a VNC handle and its session's tasks share. The picture lock guards the view's visibility,
// the picture kept while hidden and the update requests, those held back meanwhile and those on their way; it is
// taken before the picture store's own locks. The cursor lock guards the cursor copy. The counters and flags are read without locks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "api/vnc/end_watch.h"
#include "api/vnc/vnc_clipboard.h"
#include "api/vnc/vnc_types.h"
#include "media/picture.h"
#include "protocol-vnc/framebuffer.h"
#include "video/picture_store.h"

namespace varno::vnc {

struct VncShared {
  VncShared(video::PictureStore& store, std::uint32_t size, std::unique_ptr<VncClipboard> clipboard_bridge)
      : pictures(store), clipboard(std::move(clipboard_bridge)), screen_size(size) {}

  // Records the end (the first end wins). Once it has returned, the session publishes no picture any more.
  void end(std::uint8_t code);

  // Hands a copy of the framebuffer to the picture store, or keeps it while the view is hidden. Nothing once
  // the session has ended: a later session may own the store by then.
  void show_framebuffer(const Framebuffer& framebuffer);

  // Update requests. At most two are ever outstanding, queued or written and not yet answered, whatever the
  // server sends: a server that sends updates unasked, or does not read, cannot make the client queue more.
  // Each function is called under the picture lock.
  //   A finished update answers one written request, if any is left.
  void answer_request_locked();
  //   True, counting it as queued, when one more request may be queued.
  bool take_request_room_locked();
  //   The writer is putting a request on the wire.
  void request_written();

  video::PictureStore& pictures;
  const std::unique_ptr<VncClipboard> clipboard;  // none for an Apple server
  EndWatch ended;

  std::mutex cursor_lock;
  std::optional<VncCursor> cursor;

  std::mutex picture_lock;
  bool off_screen = false;
  std::optional<media::Picture> pending_picture;
  std::uint64_t held_requests = 0;  // never more than two: one full, one incremental
  std::uint32_t requests_queued = 0;
  std::uint32_t requests_unanswered = 0;

  std::atomic<std::uint64_t> updates_shown{0};
  std::atomic<std::uint32_t> screen_size;  // width << 16 | height, as of the last finished update
  std::atomic<std::uint32_t> cursor_serial{0};
  std::atomic<bool> waiting_for_picture{true};
};

}  // namespace varno::vnc
