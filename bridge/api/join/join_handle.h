#pragma once
// The viewer's handle: one join from the pairing with the sharer through the access request to the running
// session and its end. Calls on one handle run at once; the join's progress sits behind the stage lock, which
// the access request and the end wait hold for their whole wait, and a stop gives its notice before it queues
// for the lock. The parts of a running session are published in set-once cells that the getters read without
// the lock; they keep the last session's parts after it ended.
//
// When the last reference goes (the UI let go and no call runs), the join or its session ends with it.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "api/input/input_state.h"
#include "api/media/viewer_media.h"
#include "api/share/session_clipboard.h"
#include "api/share/stage_lock.h"
#include "api_types.h"
#include "async/set_once.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "media/display_list.h"
#include "session/join/join_share.h"
#include "session/pending_request.h"
#include "session/running/viewer_session.h"

namespace varno::api {

struct ViewerJoined {
  session::JoinedShare joined;
};
struct ViewerRunning {
  session::ViewerSession session;
};
// The first alternative is the empty stage: while a call holds the taken value, and after a refusal or an end.
using ViewerStage = std::variant<std::monostate, ViewerJoined, ViewerRunning>;

struct ViewerUpdateWiring {
  std::shared_ptr<secure::SharedControlSender> sender;
  std::shared_ptr<session::UpdateOffer> offered;
};

class JoinHandle {
 public:
  // The session's video tasks run on `executor`.
  JoinHandle(session::JoinedShare joined, boost::asio::any_io_executor executor);
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  ~JoinHandle();

  [[nodiscard]] const PeerInfo& sharer() const { return sharer_; }
  [[nodiscard]] const std::string& join_id() const { return join_id_; }
  [[nodiscard]] std::uint32_t locked_seconds() const { return locked_seconds_.load(); }
  [[nodiscard]] RemoteDisplays displays() const;
  [[nodiscard]] VideoStats video_stats() const;
  [[nodiscard]] std::string update_offered() const;
  [[nodiscard]] const std::shared_ptr<media_api::ViewerMedia>& media() const { return media_; }
  // The viewer's remote input; it drops what it is given until control was granted.
  [[nodiscard]] input::InputState& input() const { return *input_; }
  // The last session's file transfer; none before access was granted.
  [[nodiscard]] std::optional<std::shared_ptr<session::FileSession>> files() const { return files_.get(); }
  // Whether clipboard text flows now.
  [[nodiscard]] bool clipboard_open() const;
  // Tells the server that the user is active in the session, when the session reports activity.
  void note_activity() const;

  // Asks the sharer in, with an unlock to enter without the sharer's decision; true when control was granted.
  [[nodiscard]] boost::asio::awaitable<std::expected<bool, ShareFailure>> request_access(
      PeerInfo me, std::optional<session::Unlock> unlock);
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> wait_until_ended();
  // Leaves the session; `away` tells the sharer that this side was away too long.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> leave(bool away);
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> ask_for_update();

  // A text sent to the sharer, and the sharer's texts on request.
  [[nodiscard]] boost::asio::awaitable<ClipboardSendStatus> send_clipboard_text(std::string text);
  [[nodiscard]] boost::asio::awaitable<std::optional<std::string>> next_clipboard_text();

 private:
  void publish(const session::ViewerSession& session);
  // Stops the session's file transfer, clipboard following and video and input tasks.
  void stop_side_tasks();

  const PeerInfo sharer_;
  const std::string join_id_;
  const std::shared_ptr<media_api::ViewerMedia> media_ = std::make_shared<media_api::ViewerMedia>();
  const std::shared_ptr<input::InputState> input_;
  // 1 direct, 2 QUIC relay, 3 WebSocket relay; 0 until access is granted.
  std::atomic<std::uint32_t> path_code_{0};
  std::atomic<std::uint32_t> locked_seconds_{0};

  // A single stored wake-up: a stop given while nothing waits ends the next wait.
  std::shared_ptr<async::Wake> stop_requested_ = std::make_shared<async::Wake>();

  async::SetOnce<std::shared_ptr<session::StatusCells>> admin_status_;
  async::SetOnce<std::shared_ptr<session::FileSession>> files_;
  async::SetOnce<SessionClipboard> clipboard_;
  async::SetOnce<std::shared_ptr<media::DisplayList>> displays_;
  async::SetOnce<ViewerUpdateWiring> update_wiring_;
  // Holds null when the session reports no activity.
  async::SetOnce<std::shared_ptr<session::SessionActivity>> activity_;

  StageLock<ViewerStage> stage_;
  // The running session's video tasks; they end with the handle, before its stage goes.
  async::TaskGroup session_tasks_;
};

}  // namespace varno::api
