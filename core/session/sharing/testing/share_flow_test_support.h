#pragma once
// Helpers for tests that run a sharer and a viewer against the test signalling server in one io_context.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "session/join/join_share.h"
#include "session/sharing/open_share.h"
#include "session/signalling/peer_message_transport.h"
#include "session/sharing/peer_pairing.h"
#include "session/signalling/testing/signal_test_support.h"

// ASSERT_* returns, which a coroutine may not do.
#define VARNO_CO_ASSERT(condition)                   \
  if (!(condition)) {                                \
    ADD_FAILURE() << "failed: " #condition;          \
    co_return;                                       \
  }

namespace varno::session::test {

// Passed as a named value (core/async/README.md).
inline const SignalSettings plain_settings{};

// Runs `work` beside the test's own steps; the slot fills when it ends.
template <class T>
std::shared_ptr<std::optional<T>> start(net::any_io_executor executor, net::awaitable<T> work) {
  auto slot = std::make_shared<std::optional<T>>();
  net::co_spawn(
      executor,
      [](net::awaitable<T> task, std::shared_ptr<std::optional<T>> out) -> net::awaitable<void> {
        out->emplace(co_await std::move(task));
      }(std::move(work), slot),
      net::detached);
  return slot;
}

// Waits for a started task (30 s at most); throws when it did not end.
template <class T>
net::awaitable<T> finish(std::shared_ptr<std::optional<T>> slot) {
  if (!co_await eventually([&] { return slot->has_value(); })) throw std::runtime_error("the task did not end");
  co_return std::move(**slot);
}

inline PeerInfo sharer_me() {
  return PeerInfo{.name = "Somchai",
                  .device_kind = "laptop",
                  .os = "Linux",
                  .app_version = "1.2.3",
                  .device_name = "somchai-pc",
                  .photo = wire::Bytes{0xff, 0xd8, 0xff},
                  .staff_badge = {}};
}

inline net::awaitable<OpenShare> registered_share(fixture::SignalServer& server) {
  co_return must(co_await register_share(server.url(), identity("sharer-device"), plain_settings, sharer_me(),
                                         std::nullopt),
                 "register");
}

inline JoinLink link_of(const OpenShare& share) {
  return JoinLink{.session_id = share.routes().session_id, .secret = share.routes().link_secret};
}

// A viewer that joined by link and is about to pair; the test drives the rest by hand.
struct RawViewer {
  SignalConnection connection;
  std::string join_id;
};

inline net::awaitable<RawViewer> raw_viewer(fixture::SignalServer& server, std::string session_id) {
  auto connection = must(co_await SignalConnection::connect(server.url(), identity("viewer-device")), "connect");
  v1::JoinByLink join;
  join.set_session_id(std::move(session_id));
  must(connection.send(std::move(join)), "join");
  auto accepted = must(co_await connection.receive(), "accepted");
  if (!accepted.has_join_accepted()) throw std::runtime_error("expected JoinAccepted");
  co_return RawViewer{std::move(connection), accepted.join_accepted().join_id()};
}

inline net::awaitable<std::shared_ptr<secure::SecureSession>> pair_raw(RawViewer& viewer, std::string secret) {
  PeerMessageTransport link(viewer.join_id, viewer.connection);
  auto paired = co_await pair_as_viewer(link, std::move(secret), viewer.join_id);
  if (!paired) throw std::runtime_error("pairing: " + paired.error().text());
  co_return std::move(*paired);
}

inline share::v1::ControlMessage hello_message(std::uint32_t major) {
  share::v1::ControlMessage message;
  message.mutable_hello()->set_protocol_major(major);
  message.mutable_hello()->set_protocol_minor(6);
  return message;
}

inline share::v1::ControlMessage access_request(bool with_device) {
  share::v1::ControlMessage message;
  auto& request = *message.mutable_access_request();
  request.set_name("Noy");
  if (with_device) {
    request.mutable_device()->set_kind("phone");
    request.mutable_device()->set_os("Android");
    request.mutable_device()->set_app_version("9.9");
  }
  request.set_device_name("noy-phone");
  request.set_photo(std::string("\xff\xd8", 2));
  request.set_staff_proof("proof");
  return message;
}

// Every body of `kind` that the client sent.
inline std::vector<v1::Envelope> sent_of(const fixture::SignalServer& server, int client,
                                         v1::Envelope::BodyCase kind) {
  std::vector<v1::Envelope> found;
  for (auto& envelope : server.received(client))
    if (envelope.body_case() == kind) found.push_back(envelope);
  return found;
}

}  // namespace varno::session::test
