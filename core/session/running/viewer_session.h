#pragma once
// The viewer's running session, from the sharer's Welcome until one side ends it: the parts both sides hold,
// with the display list that Welcome filled, and what the viewer's video task is given.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "media/display_list.h"
#include "session/running/running_session.h"

namespace varno::session::inline running {

// What ends the viewer's wait for the session's end besides the end itself.
enum class ViewerEndNotice : std::uint8_t { stop_requested };

// What the access request decided and built, from which the session record is made.
struct ViewerSetup {
  SignalConnection signal;
  std::string join_id;
  MediaSession media;
  ClipboardGate clipboard;
  FileSession files;
  // As Welcome carried them.
  varno::media::Displays displays;
  std::uint32_t sharer_protocol_minor = 0;
  bool control_allowed = false;
  SessionTiming timing;
};

// The inputs of one run of the viewer's video task.
struct ViewerVideoInputs {
  secure::SecureConnection connection;
  std::shared_ptr<SessionChannels> channels;
  std::shared_ptr<secure::SharedControlSender> control;
  // The sharer's VideoIdle frame numbers, for this run only.
  std::shared_ptr<varno::media::VideoIdleQueue> idle;
  std::shared_ptr<async::SharedFlag> keyframe_wanted;
};

struct ViewerSession {
  ViewerSession(boost::asio::any_io_executor executor, ViewerSetup setup);
  ViewerSession(ViewerSession&&) noexcept = default;

  // The end code of the session's end watch, or the stop request; when both are ready, either may be taken.
  [[nodiscard]] boost::asio::awaitable<WaitOutcome<EndCode, ViewerEndNotice>> wait_until_ended(
      std::shared_ptr<async::Wake> stop_requested);
  // Close to the sharer, SessionEnded to the server, then the session is released.
  [[nodiscard]] static boost::asio::awaitable<SessionResult<void>> end(ViewerSession session, std::uint32_t reason);

  // A new VideoIdle queue takes the place of the previous one, whose reader sees its end.
  [[nodiscard]] ViewerVideoInputs renew_video_idle_queue();
  // What the sharer said about its screen, for the viewer's handle.
  [[nodiscard]] std::shared_ptr<StatusCells> status() const { return parts.targets->status; }

  std::uint32_t sharer_protocol_minor;
  bool control_allowed;
  RunningSession parts;
};

}  // namespace varno::session::running
