#pragma once
// The sharer's media for one approved session: the share sink attached to the session, the screen and displays
// watchers, the video sender and the screen capture, started in that order; and the display list that the
// session's Welcome carries.
#include <expected>
#include <memory>
#include <string>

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
[[nodiscard]] Displays displays_for_welcome(platform::Desktop& desktop);

// Attaches the session to the share sink, starts the screen watcher, the displays watcher and the video sender in
// `tasks`, then starts the capture, through the capture helper when `administrator` (control was granted). The
// tasks end by themselves when the capture stops (video::capture_slot().stop_capture() closes their queues) or
// the session's link goes, and at the latest when `tasks` is stopped. When the capture does not start, the
// debug line "capture did not start: " with the reason is written, the capture is stopped again and the reason
// is returned; the caller then ends the session with the close reason captureFailed.
[[nodiscard]] std::expected<void, std::string> start_sharer_media(const session::SharerSession& session,
                                                                  bool administrator, SharerNotices notices,
                                                                  async::TaskGroup& tasks,
                                                                  const video::CaptureEnvironment& environment);

// Stops the running capture and lets the session's sink go; nothing when none runs. Every end path of a share
// calls it.
void stop_sharer_capture();

}  // namespace varno::media_api
