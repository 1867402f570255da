#pragma once
// The sharer's handle: one share from its registration through its viewer's request and the decision to the
// running session and its end. Calls on one handle run at once; the share's progress sits behind the stage
// lock, which a long wait holds for its whole wait. A call that ends such a wait gives its notice first and
// only then queues for the lock. The parts of a running session are published in set-once cells that the
// getters read without the lock.
//
// When the last reference goes (the UI let go and no call runs), whatever the share still does ends with it:
// a registered share closes its signalling connection, and a running session stops its tasks and its media.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "api/share/session_clipboard.h"
#include "api/share/stage_lock.h"
#include "api_types.h"
#include "async/set_once.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "session/sharing/open_share.h"
#include "session/pending_request.h"
#include "session/running/sharer_session.h"

namespace varno::api {

struct SharerWaiting {
  session::OpenShare share;
};
struct SharerRequested {
  session::OpenShare share;
  session::PendingRequest request;
};
struct SharerRunning {
  session::SharerSession session;
};
// The first alternative is the empty stage: after an end or a failure, and while a call holds the taken value.
using SharerStage = std::variant<std::monostate, SharerWaiting, SharerRequested, SharerRunning>;

// What the update calls of a running session use.
struct SharerUpdateWiring {
  std::shared_ptr<secure::SharedControlSender> sender;
  std::shared_ptr<session::UpdateOffer> last_offered;
  std::uint32_t viewer_minor = 0;
};

class ShareHandle {
 public:
  // `link_site` is "https://" and the web site's host; the session's media tasks run on `executor`.
  ShareHandle(session::OpenShare share, const std::string& link_site, boost::asio::any_io_executor executor);
  ShareHandle(const ShareHandle&) = delete;
  ShareHandle& operator=(const ShareHandle&) = delete;
  ~ShareHandle();

  // Getters, without the stage lock.
  [[nodiscard]] const std::string& link() const { return link_; }
  [[nodiscard]] std::optional<std::uint32_t> seconds_left() const;
  [[nodiscard]] bool wants_unlock() const { return wants_unlock_.load(); }
  [[nodiscard]] bool admin_windows_reachable() const { return admin_windows_reachable_.load(); }
  [[nodiscard]] bool admin_service_refuses() const { return admin_service_refuses_.load(); }
  [[nodiscard]] std::optional<std::string> unlock_entry_id() const;
  // The staff member's name when the latest request carried a staff proof for its own join signed by the key.
  [[nodiscard]] std::optional<std::string> requester_staff_name(const std::string& staff_key) const;
  // The approved session's file transfer; none before the approval.
  [[nodiscard]] std::optional<std::shared_ptr<session::FileSession>> files() const { return files_.get(); }
  // Whether clipboard text flows now, and whether it could (granted at the approval and carried by the session).
  [[nodiscard]] bool clipboard_open() const;
  [[nodiscard]] bool clipboard_possible() const;

  // The request: waiting for it, a code for it, the viewer's withdrawal, and the decision.
  [[nodiscard]] boost::asio::awaitable<std::expected<PeerInfo, ShareFailure>> wait_for_request();
  [[nodiscard]] boost::asio::awaitable<std::expected<std::string, ShareFailure>> request_code();
  [[nodiscard]] boost::asio::awaitable<std::expected<bool, ShareFailure>> wait_until_withdrawn();
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> reject();
  [[nodiscard]] boost::asio::awaitable<std::expected<ConnectionPath, ShareFailure>> approve(bool control,
                                                                                           bool clipboard);
  [[nodiscard]] boost::asio::awaitable<std::expected<UnlockOutcome, ShareFailure>> check_unlock(
      std::string verifying_key, std::string own_token, std::string asking_device_id);

  // The running session: its first frame, its end, and ending it.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> wait_for_first_frame();
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> wait_until_ended();
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> stop();

  // Update offers.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> offer_update(std::string version);
  [[nodiscard]] boost::asio::awaitable<std::expected<std::string, ShareFailure>> next_update_order();
  [[nodiscard]] boost::asio::awaitable<std::expected<void, ShareFailure>> end_for_update();

  // Clipboard following switched on or off during the session, and the viewer's texts on request.
  [[nodiscard]] boost::asio::awaitable<std::expected<bool, ShareFailure>> set_clipboard(bool on);
  [[nodiscard]] boost::asio::awaitable<std::optional<std::string>> next_clipboard_text();

 private:
  using Guard = StageLock<SharerStage>::Guard;

  // Sets `decided` and wakes a withdrawal wait, which then lets go of the stage.
  void decide();
  // Stops what runs beside the session: capture, file transfer, clipboard following, the wait for update orders
  // and the session's tasks (the input receiver lets go of every key and button the viewer holds). A share runs
  // one session at most, so its tasks are not started again.
  void tear_down_side_tasks();
  // Tells the viewer when administrator windows are out of reach, after an approval with control; false when the
  // share's stop came first.
  [[nodiscard]] boost::asio::awaitable<bool> report_admin_windows(const session::SharerSession& session);
  // Ends the session after capture gave up; always captureFailed.
  [[nodiscard]] boost::asio::awaitable<ShareFailure> end_for_capture_failure(const Guard& stage);
  // The answer of a wait for the session's end, by the peer's Close reason.
  [[nodiscard]] std::expected<void, ShareFailure> ended_with(session::EndCode code);
  void publish(const session::SharerSession& session);

  const std::string link_;
  const std::optional<std::chrono::steady_clock::time_point> expires_at_;
  const session::CodeRequester code_requests_;

  // Single stored wake-ups: a notice given while nobody waits ends the next wait.
  std::shared_ptr<async::Wake> stop_requested_ = std::make_shared<async::Wake>();
  std::shared_ptr<async::Wake> ending_for_update_ = std::make_shared<async::Wake>();
  std::shared_ptr<async::Wake> video_sender_ended_ = std::make_shared<async::Wake>();
  std::shared_ptr<async::Wake> capture_gave_up_ = std::make_shared<async::Wake>();
  // Wakes a withdrawal wait; `decided` says whether a decision was taken.
  async::Wake decision_made_;
  std::atomic<bool> decided_{false};

  std::atomic<bool> admin_windows_reachable_{true};
  std::atomic<bool> admin_service_refuses_{false};
  std::atomic<bool> wants_unlock_{false};

  mutable std::mutex unlock_entry_lock_;
  std::optional<std::string> unlock_entry_id_;
  struct RequesterProof {
    wire::Bytes staff_badge;
    std::string join_id;
  };
  mutable std::mutex requester_lock_;
  RequesterProof requester_proof_;

  // Filled once by the approval, never emptied while the handle lives.
  async::SetOnce<std::shared_ptr<session::FileSession>> files_;
  async::SetOnce<SessionClipboard> clipboard_;
  async::SetOnce<SharerUpdateWiring> update_wiring_;
  async::SetOnce<std::shared_ptr<session::UpdateOrders>> update_orders_;

  StageLock<SharerStage> stage_;
  // The running session's media tasks; they end with the handle, before its stage goes.
  async::TaskGroup session_tasks_;
};

}  // namespace varno::api
