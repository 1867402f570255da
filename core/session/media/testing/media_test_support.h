#pragma once
// What the media path tests share: a UDP socket of the test's own that counts the keep-alive datagrams it
// received, and a granted session between a sharer and a viewer of the test signalling server.
#include <sys/socket.h>

#include <boost/asio/awaitable.hpp>

#include <stdexcept>
#include <string>

#include "protocol-rendezvous/body.h"
#include "session/signalling/signal_connection.h"
#include "session/signalling/testing/signal_test_support.h"
#include "transport/loopback_udp_socket.h"
#include "transport/socket_address.h"

namespace varno::session::test {

// A loopback UDP socket; each drain() counts the keep-alive datagrams (the single byte 0x00) that came since the
// last one and skips everything else.
class KeepAliveCounter {
 public:
  KeepAliveCounter() : socket_(varno::test::loopback_udp_socket()) {}

  transport::UdpAddress address() const { return *transport::local_address_of(socket_.get()); }

  int drain() {
    int count = 0;
    std::uint8_t datagram[2048];
    for (;;) {
      const auto n = ::recv(socket_.get(), datagram, sizeof datagram, MSG_DONTWAIT);
      if (n < 0) return count;
      if (n == 1 && datagram[0] == 0) ++count;
    }
  }

 private:
  transport::UniqueFd socket_;
};

// Runs the scenario, then lets the runtime finish closing what it left behind before the test's io_context stops:
// QUIC connections and endpoints close through work they post.
inline net::awaitable<void> then_settle(net::awaitable<void> scenario) {
  co_await std::move(scenario);
  co_await async::sleep_for(std::chrono::milliseconds(200));
}

// Both sides after the sharer approved the viewer's join: each has its SessionGrant.
struct Granted {
  SignalConnection sharer;
  SignalConnection viewer;
  std::string join_id;
  v1::SessionGrant sharer_grant;
  v1::SessionGrant viewer_grant;
};

inline net::awaitable<Granted> granted(fixture::SignalServer& server) {
  auto sharer = must(co_await SignalConnection::connect(server.url(), identity("sharer-device")), "sharer connect");
  must(sharer.send(v1::RegisterShare{}), "register");
  auto registered = must(co_await sharer.receive(), "registered");
  auto viewer = must(co_await SignalConnection::connect(server.url(), identity("viewer-device")), "viewer connect");
  v1::JoinByLink join;
  join.set_session_id(registered.share_registered().session_id());
  must(viewer.send(std::move(join)), "join");
  auto accepted = must(co_await viewer.receive(), "accepted");
  const std::string join_id = accepted.join_accepted().join_id();
  auto requested = must(co_await sharer.receive(), "requested");
  v1::ApproveAccess approve;
  approve.set_join_id(join_id);
  approve.set_permission(2);
  must(sharer.send(std::move(approve)), "approve");
  auto sharer_grant = must(co_await sharer.receive(), "sharer grant");
  auto viewer_grant = must(co_await viewer.receive(), "viewer grant");
  if (!sharer_grant.has_session_grant() || !viewer_grant.has_session_grant() || !requested.has_join_requested())
    throw std::runtime_error("no SessionGrant");
  co_return Granted{std::move(sharer), std::move(viewer), join_id, sharer_grant.session_grant(),
                    viewer_grant.session_grant()};
}

}  // namespace varno::session::test
