#pragma once
// The viewer's media parts of one join, held by the join handle from the join on: the picture state shared with
// the decoder thread (its off-screen flag among it), the received-video counters, the control sender once the
// sharer admitted the viewer, and the still picture kept while the session is off screen. The display operations
// of the join handle work on it.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "async/set_once.h"
#include "media/picture.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "session/session_error.h"
#include "viewer/decoder_loop.h"
#include "viewer/video_receiver.h"

namespace varno::media_api {

// The session was not admitted yet.
struct NotAdmitted {};
// Why a display operation failed: no admitted session, or the send to the sharer failed.
using DisplayFailure = std::variant<NotAdmitted, session::SessionError>;

class ViewerMedia {
 public:
  // What the admission gives the display operations.
  struct Admitted {
    std::shared_ptr<secure::SharedControlSender> control;
    std::uint32_t sharer_minor = 0;
  };

  // Asks the sharer to show another of its displays (ShowDisplay; not sent to a sharer older than minor 5).
  [[nodiscard]] static boost::asio::awaitable<std::expected<void, DisplayFailure>> show_display(
      std::shared_ptr<ViewerMedia> self, std::uint32_t display);
  // Puts this session's picture on screen or takes it off: off screen keeps a still copy of the shown picture and
  // the decoder publishes nothing; back on screen shows the still copy again at once. Then asks the sharer to
  // pause or resume (PauseVideo) when the session is admitted. A call that changes nothing does nothing.
  [[nodiscard]] static boost::asio::awaitable<std::expected<void, DisplayFailure>> set_on_screen(
      std::shared_ptr<ViewerMedia> self, bool on);
  // This session's picture (the still copy while off screen), scaled to `max_side` wide when that is not 0 and
  // below its width; nothing without a picture.
  [[nodiscard]] std::optional<media::Picture> picture_copy(std::uint32_t max_side);

  // Shared with the decoder thread: the last picture's size, whether one was decoded, the off-screen flag and
  // the decode failures.
  const std::shared_ptr<viewer::PictureState> picture = std::make_shared<viewer::PictureState>();
  // Shared with the video receiver: complete frames and their bytes.
  const std::shared_ptr<viewer::VideoCounters> counters = std::make_shared<viewer::VideoCounters>();
  // Filled by start_viewer_media.
  async::SetOnce<Admitted> admitted;

 private:
  std::mutex stash_lock_;
  std::optional<media::Picture> stashed_;
};

}  // namespace varno::media_api
