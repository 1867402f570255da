#include "api/share/share_handle.h"

#include <algorithm>
#include <limits>

#include "access-token/staff_proof.h"
#include "api/clipboard/clipboard_switch.h"
#include "api/media/sharer_media.h"
#include "api/share/share_failure.h"
#include "session/codes/join_target.h"

namespace varno::api {

namespace net = boost::asio;

ShareHandle::ShareHandle(session::OpenShare share, const std::string& link_site,
                         boost::asio::any_io_executor executor)
    : link_(session::join_prefix(link_site) + share.routes().session_id + "#" + share.routes().link_secret),
      expires_at_(share.expiry()),
      code_requests_(share.code_requester()),
      stage_(SharerStage{SharerWaiting{std::move(share)}}),
      session_tasks_(std::move(executor)) {}

ShareHandle::~ShareHandle() {
  // No call runs any more: whatever still runs beside a session must not outlive the UI's last reference.
  tear_down_side_tasks();
}

std::optional<std::uint32_t> ShareHandle::seconds_left() const {
  if (!expires_at_) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(*expires_at_ - std::chrono::steady_clock::now());
  const auto whole = std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(whole);
}

std::optional<std::string> ShareHandle::unlock_entry_id() const {
  std::lock_guard guard(unlock_entry_lock_);
  return unlock_entry_id_;
}

std::optional<std::string> ShareHandle::requester_staff_name(const std::string& staff_key) const {
  std::lock_guard guard(requester_lock_);
  if (requester_proof_.staff_badge.empty()) return std::nullopt;
  return access_token::verify_staff_proof(staff_key, requester_proof_.staff_badge, requester_proof_.join_id);
}

void ShareHandle::decide() {
  decided_.exchange(true);
  decision_made_.notify_all();
}

bool ShareHandle::clipboard_open() const {
  auto pieces = clipboard_.get();
  return pieces && pieces->gate.is_open();
}

bool ShareHandle::clipboard_possible() const {
  auto pieces = clipboard_.get();
  return pieces && pieces->gate.allowed() && pieces->gate.possible();
}

net::awaitable<std::expected<bool, ShareFailure>> ShareHandle::set_clipboard(bool on) {
  auto pieces = clipboard_.get();
  if (!pieces) co_return false;
  auto change = clipboard::switch_following(pieces->gate, pieces->control, on);
  auto changed = co_await std::move(change);
  if (!changed)
    co_return std::unexpected(share_session_failure(session::SessionError::failed_send(changed.error())));
  co_return *changed;
}

net::awaitable<std::optional<std::string>> ShareHandle::next_clipboard_text() {
  auto pieces = clipboard_.get();
  if (!pieces) co_return std::nullopt;
  auto next = pieces->reader->next_peer_text();
  co_return co_await std::move(next);
}

void ShareHandle::tear_down_side_tasks() {
  // The capture is stopped only while this share holds it: a newer share may have taken it over.
  media_api::stop_sharer_capture(this);
  if (auto files = files_.get()) (*files)->stop();
  if (auto pieces = clipboard_.get(); pieces && pieces->following) pieces->following->stop();
  if (auto orders = update_orders_.get()) (*orders)->close();
  // The input receiver would otherwise wait for the viewer to close its input channel, keeping what the viewer
  // holds pressed on this desktop after the session ended here.
  session_tasks_.stop();
}

}  // namespace varno::api
