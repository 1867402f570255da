#pragma once
// The sharer's running session, from the approval until one side ends it: the parts both sides hold, and the
// sharer's own records (its pacing results, the displays it shares, the viewer's resend and refinement
// requests for the video sender).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "async/wake.h"
#include "media/pace_limit.h"
#include "media/video_requests.h"
#include "media/display_list.h"
#include "session/running/running_session.h"

namespace varno::session::inline running {

// What ends the sharer's waits besides their own outcomes.
enum class FirstFrameNotice : std::uint8_t { stop_requested, video_sender_ended, capture_gave_up };
enum class SharerEndNotice : std::uint8_t { stop_requested, ending_for_update, video_sender_ended, capture_gave_up };

// What the approval decided and built, from which the session record is made.
struct SharerSetup {
  SignalConnection signal;
  std::string join_id;
  MediaSession media;
  ClipboardGate clipboard;
  FileSession files;
  std::shared_ptr<varno::media::PaceLimit> pace;
  // The displays the share offers and the one shown, as Welcome carried them.
  varno::media::Displays displays;
  std::uint32_t viewer_protocol_minor = 0;
  bool control_allowed = false;
  SessionTiming timing;
};

struct SharerSession {
  SharerSession(boost::asio::any_io_executor executor, SharerSetup setup);
  SharerSession(SharerSession&&) noexcept = default;

  // Waits for the viewer's first-frame report, for the first-frame limit at most, while the control messages
  // that come meanwhile take effect. The report is passed on to the server (ReportFirstFrame) and gives success;
  // the viewer's Close (PeerLeft), a failure of the control channel or the limit (FirstFrameTimeout) give the
  // reservation back (ReleaseReservation) first; a failed server send gives its failure instead. The report
  // is looked at before the notices, which end the wait with their name and nothing sent.
  [[nodiscard]] boost::asio::awaitable<WaitOutcome<SessionResult<void>, FirstFrameNotice>> wait_for_first_frame(
      NoticeWakes<FirstFrameNotice> notices);
  // The end code of the session's end watch, looked at before the notices.
  [[nodiscard]] boost::asio::awaitable<WaitOutcome<EndCode, SharerEndNotice>> wait_until_ended(
      NoticeWakes<SharerEndNotice> notices);
  // Close to the viewer, SessionEnded to the server, then the session is released.
  [[nodiscard]] static boost::asio::awaitable<SessionResult<void>> end(SharerSession session, std::uint32_t reason);

  // The viewer's update orders, for the sharing API.
  [[nodiscard]] std::shared_ptr<UpdateOrders> update_orders() const { return parts.targets->update_orders; }

  // Released after the parts both sides hold.
  std::shared_ptr<varno::media::PaceLimit> pace;
  std::shared_ptr<varno::media::DisplayList> shared_displays;
  // Notified by the resend queue and by the frame queue the video sender is given, which waits on it for both.
  std::shared_ptr<async::Wake> video_inputs;
  std::shared_ptr<varno::media::ResendQueue> resends;
  std::shared_ptr<varno::media::RefineSlot> refine;
  std::uint32_t viewer_protocol_minor;
  bool control_allowed;
  RunningSession parts;
};

}  // namespace varno::session::running
