#pragma once
// The sharer's media for one approved session: the screen capture, then the share sink attached to the session,
// the screen and displays watchers and the video sender; and the display list that the session's Welcome carries.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "async/task_group.h"
#include "async/wake.h"
#include "media/display_list.h"
#include "session/running/sharer_session.h"
#include "video/capture_slot.h"

namespace varno::media_api {

// The share handle's notices that the sharer's media raises.
struct SharerNotices {
  // Capture gave up for good.
  std::shared_ptr<async::Wake> capture_gave_up;
  // The video sender ended, for whatever reason: raised with notify_one once, also after an orderly end.
  std::shared_ptr<async::Wake> video_sender_ended;
};

// The displays as the Welcome and the session's display list start with them: the machine's displays when it has
// two or more, with the first one shown; otherwise no list and shown display 0.
[[nodiscard]] media::Displays displays_for_welcome(platform::Desktop& desktop);

// The capture did not start: its reason.
struct CaptureNotStarted {
  std::string reason;
};
// The share's stop came while the capture was still starting.
struct StoppedWhileStarting {};
using SharerMediaFailure = std::variant<CaptureNotStarted, StoppedWhileStarting>;

// Opens the capture on the blocking pool, through the capture helper when `administrator` (control was granted),
// while watching `stop` (the share's stop notice): a stop ends the wait at once, and a capture that opens after
// it is let go on the pool. Then attaches the session to the share sink, starts the screen watcher, the displays
// watcher and the video sender in `tasks`, and puts the capture into the capture slot for `owner`. The tasks end
// by themselves when the capture stops (stop_sharer_capture closes their queues) or the session's link goes, and
// at the latest when `tasks` is stopped. When the capture does not open, the debug line "capture did not start: "
// with the reason is written and nothing is attached; the caller then ends the session with the close reason
// captureFailed.
[[nodiscard]] boost::asio::awaitable<std::expected<void, SharerMediaFailure>> start_sharer_media(
    const session::SharerSession& session, bool administrator, SharerNotices notices, async::TaskGroup& tasks,
    const video::CaptureEnvironment& environment, video::CaptureSlot::Owner owner,
    std::shared_ptr<async::Wake> stop);

// Stops the capture that `owner` holds and lets its session's sink go; nothing when it holds none (a newer share
// may have taken the capture over). Every end path of a share calls it.
void stop_sharer_capture(video::CaptureSlot::Owner owner);

}  // namespace varno::media_api
