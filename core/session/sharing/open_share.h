#pragma once
// A share registered with the signalling server that waits for viewers.
//
// It owns its signalling connection and reads it only while one of its operations runs; each operation takes
// the share exclusively. While the share waits for server messages it also serves requests for a join code,
// which the API queues from other tasks. Every route gives up after its third refusal: the share then voids it
// on the server, and once neither the link nor a code is left the share can take no more viewers.
#include <boost/asio/awaitable.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/display_info.h"
#include "protocol-share/secure/secret.h"
#include "session/sharing/code_requests.h"
#include "session/codes/own_device.h"
#include "session/peer_info.h"
#include "session/pending_request.h"
#include "session/codes/share_routes.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline sharing {

// A share made for an ask from another device of the same user: its link secret is agreed from the device keys.
struct ShareAsk {
  std::string ask_id;
  secure::Key32 private_key;                 // this device's
  own_device::PublicKey device_key;  // the asking device's
};

// Refusals after which a route is voided.
inline constexpr std::uint32_t refusals_before_void = 3;

class OpenShare {
 public:
  OpenShare(OpenShare&&) noexcept = default;
  OpenShare& operator=(OpenShare&&) noexcept = default;

  // The next server message that the share does not handle itself. Meanwhile it takes code requests (asking the
  // server for each; a newer request closes the older one's reply) and answers them from BackupCodeIssued, and
  // a server Error while a code reply is pending goes to that reply.
  [[nodiscard]] boost::asio::awaitable<SessionResult<v1::Envelope>> next_event();

  // Waits for a viewer that pairs with the secret of its route, says Hello with this protocol's major and asks
  // for access. Joins that fail on the way are refused (counted against their route) or dropped, and joins that
  // arrive after the expiry are refused uncounted; the wait goes on. It ends with ShareVoided once neither route
  // is left.
  [[nodiscard]] boost::asio::awaitable<SessionResult<PendingRequest>> wait_for_request();

  // Succeeds when the viewer of `join_id` has left; other messages are read and dropped, a second viewer's
  // JoinRequested included (the server is not answered for it).
  [[nodiscard]] boost::asio::awaitable<SessionResult<void>> wait_until_withdrawn(std::string join_id);

  // Refuses a join and counts it against its route (the code for route 2, the link for every other); the third
  // refusal and every later one void the route.
  [[nodiscard]] SessionResult<void> reject(std::string_view join_id, std::uint32_t route);
  // Refuses a join and voids its route at once, as the user's no does: the link or code that the viewer used
  // stops working here and on the server, and the other route stays usable.
  [[nodiscard]] SessionResult<void> reject_and_void(std::string_view join_id, std::uint32_t route);

  // Takes the share back from the server and releases it whatever the send gave.
  [[nodiscard]] SessionResult<void> withdraw() &&;

  // The displays that approval announces, and the one shown first.
  void set_displays(std::vector<varno::media::DisplayInfo> displays, std::uint32_t shown_display);

  // Where the API asks for join codes.
  [[nodiscard]] CodeRequester code_requester() const { return code_requests_.requester(); }

  SignalConnection& connection() { return connection_; }
  // For approval, which turns the share into a running session.
  [[nodiscard]] SignalConnection take_connection() && { return std::move(connection_); }
  ShareRoutes& routes() { return routes_; }
  const ShareRoutes& routes() const { return routes_; }
  const PeerInfo& me() const { return me_; }
  const std::vector<varno::media::DisplayInfo>& displays() const { return displays_; }
  std::uint32_t shown_display() const { return shown_display_; }
  // When the link and code stop working, on the monotonic clock; none when the server gave no usable expiry.
  std::optional<std::chrono::steady_clock::time_point> expiry() const { return expiry_; }
  // [0] the link and routes without a secret, [1] the code.
  const std::array<std::uint32_t, 2>& refusals() const { return refusals_; }

 private:
  friend boost::asio::awaitable<SessionResult<OpenShare>> register_share(std::string, HelloIdentity, SignalSettings,
                                                                         PeerInfo, std::optional<ShareAsk>);

  OpenShare(SignalConnection connection, ShareRoutes routes, PeerInfo me,
            std::optional<std::chrono::steady_clock::time_point> expiry)
      : connection_(std::move(connection)), routes_(std::move(routes)), me_(std::move(me)), expiry_(expiry) {}

  // Tells the server that the join is refused, and nothing more.
  [[nodiscard]] SessionResult<void> refuse(std::string_view join_id);
  // Whether the expiry has passed.
  [[nodiscard]] bool expired() const;
  // Forgets the route's secret and tells the server.
  [[nodiscard]] SessionResult<void> void_route(std::uint32_t route);
  // One server message or one code request; none when the event was handled here.
  [[nodiscard]] SessionResult<std::optional<v1::Envelope>> handle_message(SessionResult<v1::Envelope> message);
  [[nodiscard]] SessionResult<void> take_code_request(CodeReply reply);

  std::optional<CodeReply> pending_code_;
  SignalConnection connection_;
  ShareRoutes routes_;
  PeerInfo me_;
  std::vector<varno::media::DisplayInfo> displays_;
  std::uint32_t shown_display_ = 0;
  std::optional<std::chrono::steady_clock::time_point> expiry_;
  CodeRequestInbox code_requests_;
  std::array<std::uint32_t, 2> refusals_{};
};

// Connects, registers a share and makes its link secret: agreed with the asking device for an ask, otherwise 16
// random bytes as 32 hexadecimal digits. The share's expiry is the server's, counted from HelloOk's server time
// when that lies in (0, 24 h].
[[nodiscard]] boost::asio::awaitable<SessionResult<OpenShare>> register_share(std::string server_url,
                                                                              HelloIdentity identity,
                                                                              SignalSettings settings, PeerInfo me,
                                                                              std::optional<ShareAsk> ask);

}  // namespace varno::session::sharing
