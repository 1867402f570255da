// A sharer and a viewer pair and exchange their first sealed control messages through the test signalling
// server, the way the two flows use the signalling connection before a media path exists.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "protocol-rendezvous/body.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/secure/pairing.h"
#include "session/signalling/peer_message_transport.h"
#include "session/signalling/signal_connection.h"
#include "session/signalling/testing/signal_test_support.h"

namespace varno::session::inline signalling {
namespace {

namespace net = boost::asio;
using fixture::SignalServer;
using test::identity;
using test::must;
using test::run_with_server;

struct Parties {
  SignalConnection sharer;
  SignalConnection viewer;
  std::string join_id;
  std::shared_ptr<secure::SecureSession> sharer_session;
  std::shared_ptr<secure::SecureSession> viewer_session;
};

// Registers a share, joins it by link and pairs the two sides with `secret` over relayed peer messages: SPAKE2
// (sharer A, viewer B), then the Noise handshake with the viewer as initiator.
net::awaitable<Parties> pair_through(SignalServer& server, std::string secret) {
  auto sharer = must(co_await SignalConnection::connect(server.url(), identity("sharer-device")), "sharer connect");
  must(sharer.send(v1::RegisterShare{}), "register");
  auto registered = must(co_await sharer.receive(), "registered");
  auto viewer = must(co_await SignalConnection::connect(server.url(), identity("viewer-device")), "viewer connect");
  v1::JoinByLink join;
  join.set_session_id(registered.share_registered().session_id());
  must(viewer.send(join), "join");
  auto accepted = must(co_await viewer.receive(), "accepted");
  const std::string join_id = accepted.join_accepted().join_id();
  auto requested = must(co_await sharer.receive(), "requested");
  EXPECT_EQ(requested.join_requested().join_id(), join_id);
  EXPECT_EQ(requested.join_requested().route(), 1);

  PeerMessageTransport sharer_link(join_id, sharer);
  PeerMessageTransport viewer_link(join_id, viewer);
  const wire::ByteView id_a = wire::as_bytes(secure::pairing_identity_a),
                       id_b = wire::as_bytes(secure::pairing_identity_b);
  auto [sharer_spake, from_sharer] = spake2::Spake2::start(spake2::Side::a, wire::as_bytes(secret), id_a, id_b);
  auto [viewer_spake, from_viewer] = spake2::Spake2::start(spake2::Side::b, wire::as_bytes(secret), id_a, id_b);
  must(co_await sharer_link.send(wire::Bytes(from_sharer.begin(), from_sharer.end())), "sharer spake2");
  must(co_await viewer_link.send(wire::Bytes(from_viewer.begin(), from_viewer.end())), "viewer spake2");
  auto sharer_key =
      must(secure::spake2_finish(std::move(sharer_spake), must(co_await sharer_link.receive(), "a")), "key a");
  auto viewer_key =
      must(secure::spake2_finish(std::move(viewer_spake), must(co_await viewer_link.receive(), "b")), "key b");

  const wire::Bytes prologue = secure::noise_prologue(wire::as_bytes(join_id));
  auto viewer_hs = must(must(secure::noise_builder(viewer_key, prologue), "builder").build_initiator(), "initiator");
  auto sharer_hs = must(must(secure::noise_builder(sharer_key, prologue), "builder").build_responder(), "responder");
  must(co_await viewer_link.send(must(secure::noise_write_handshake(viewer_hs), "write 1")), "send 1");
  must(secure::noise_read_handshake(sharer_hs, must(co_await sharer_link.receive(), "receive 1")), "read 1");
  must(co_await sharer_link.send(must(secure::noise_write_handshake(sharer_hs), "write 2")), "send 2");
  must(secure::noise_read_handshake(viewer_hs, must(co_await viewer_link.receive(), "receive 2")), "read 2");
  auto sharer_session = must(secure::SecureSession::from_handshake(std::move(sharer_hs)), "sharer session");
  auto viewer_session = must(secure::SecureSession::from_handshake(std::move(viewer_hs)), "viewer session");
  co_return Parties{std::move(sharer), std::move(viewer), join_id, std::move(sharer_session),
                    std::move(viewer_session)};
}

share::v1::ControlMessage control_hello() {
  share::v1::ControlMessage message;
  message.mutable_hello()->set_protocol_major(2);
  message.mutable_hello()->set_protocol_minor(6);
  return message;
}

TEST(SignalPairing, PairedSidesExchangeSealedHelloShareInfoAndAccessRequest) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto p = co_await pair_through(server, std::string("0123456789abcdef0123456789abcdef"));

    must(p.viewer.send_to_peer(*p.viewer_session, p.join_id, control_hello()), "hello");
    auto hello = must(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id), "receive hello");
    EXPECT_EQ(hello.hello().protocol_minor(), 6u);

    share::v1::ControlMessage info;
    info.mutable_share_info()->set_protocol_major(2);
    info.mutable_share_info()->set_name("Somchai");
    must(p.sharer.send_to_peer(*p.sharer_session, p.join_id, info), "info");
    auto got_info = must(co_await p.viewer.receive_from_peer(p.viewer_session, p.join_id), "receive info");
    EXPECT_EQ(got_info.share_info().name(), "Somchai");

    share::v1::ControlMessage request;
    request.mutable_access_request()->set_name("Noy");
    must(p.viewer.send_to_peer(*p.viewer_session, p.join_id, request), "request");
    auto got_request = must(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id), "receive request");
    EXPECT_EQ(got_request.access_request().name(), "Noy");

    // The viewer's requests: Hello, JoinByLink, two pairing messages, two sealed control messages.
    const auto viewer_sent = server.received(2);
    EXPECT_EQ(viewer_sent.size(), 6u);
    for (std::size_t i = 0; i < viewer_sent.size(); ++i) EXPECT_EQ(viewer_sent[i].request_id(), i + 1);
    // What the server relays is sealed: the control message's text is not in it.
    EXPECT_EQ(viewer_sent.back().peer_message().data().find("Noy"), std::string::npos);
  });
}

TEST(SignalPairing, ReceiveFromPeerSkipsOtherServerMessages) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto p = co_await pair_through(server, std::string("secret"));
    v1::JoinRequested other;
    other.set_join_id("another-join");
    server.send(1, rendezvous::with_body(other));
    must(p.viewer.send_to_peer(*p.viewer_session, p.join_id, control_hello()), "hello");
    auto hello = co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id);
    EXPECT_TRUE(hello && hello->has_hello());
  });
}

TEST(SignalPairing, PeerMessagesAndPeerLeftOfOtherJoinsAreDropped) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto p = co_await pair_through(server, std::string("secret"));
    v1::PeerMessage other_message;
    other_message.set_join_id("another-join");
    other_message.set_data(std::string(40, 'x'));
    server.send(1, rendezvous::with_body(other_message));
    v1::PeerLeft other_left;
    other_left.set_join_id("another-join");
    server.send(1, rendezvous::with_body(other_left));
    must(p.viewer.send_to_peer(*p.viewer_session, p.join_id, control_hello()), "hello");
    auto hello = co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id);
    EXPECT_TRUE(hello && hello->has_hello());

    // The pairing link of a join drops them as well.
    server.send(1, rendezvous::with_body(other_message));
    server.send(1, rendezvous::with_body(other_left));
    PeerMessageTransport viewer_link(p.join_id, p.viewer);
    wire::Bytes message{1, 2, 3};
    must(co_await viewer_link.send(std::move(message)), "send");
    PeerMessageTransport sharer_link(p.join_id, p.sharer);
    auto got = co_await sharer_link.receive();
    EXPECT_TRUE(got && *got == (wire::Bytes{1, 2, 3}));
  });
}

TEST(SignalPairing, BrokenPeerRecordsAndPeerLeft) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto p = co_await pair_through(server, std::string("secret"));
    const auto send_record = [&](std::uint8_t channel, wire::Bytes payload) {
      auto record = must(p.viewer_session->seal_message_record(channel, payload), "seal");
      v1::PeerMessage message;
      message.set_join_id(p.join_id);
      message.set_data(record.data(), record.size());
      must(p.viewer.send(message), "send");
    };

    send_record(2, share::encode_control_to_vec(control_hello()));
    EXPECT_EQ(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id),
              std::unexpected(SessionError::protocol("record is for another channel")));
    send_record(1, wire::Bytes{0xff, 0xff});
    EXPECT_EQ(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id),
              std::unexpected(SessionError::protocol("invalid control message")));
    send_record(1, wire::Bytes{});
    EXPECT_EQ(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id),
              std::unexpected(SessionError::protocol("invalid control message")));

    v1::PeerMessage forged;
    forged.set_join_id(p.join_id);
    forged.set_data(std::string(40, 'x'));
    must(p.viewer.send(forged), "forged");
    auto refused = co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id);
    EXPECT_TRUE(!refused && refused.error().kind() == SessionError::Kind::Secure);

    v1::SessionEnded ended;
    ended.set_join_id(p.join_id);
    must(p.viewer.send(ended), "ended");
    EXPECT_EQ(co_await p.sharer.receive_from_peer(p.sharer_session, p.join_id), std::unexpected(SessionError::peer_left()));
  });
}

TEST(SignalPairing, PeerTransportCarriesPeerLeftAndTheEndAsIoErrors) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto p = co_await pair_through(server, std::string("secret"));
    PeerMessageTransport sharer_link(p.join_id, p.sharer);
    // The viewer's connection goes away without a word: the server tells the sharer.
    server.drop(2);
    const wire::IoError peer_left{wire::IoErrorKind::Other, std::string("the other side left")};
    const wire::IoError disconnected{wire::IoErrorKind::Other, std::string("the connection to the server ended")};
    auto left = co_await sharer_link.receive();
    EXPECT_TRUE(!left && left.error() == peer_left);

    server.close(1);
    auto ended = co_await sharer_link.receive();
    EXPECT_TRUE(!ended && ended.error() == disconnected);
    wire::Bytes message{1, 2, 3};
    auto sent = co_await sharer_link.send(std::move(message));
    EXPECT_TRUE(!sent && sent.error() == disconnected);
  });
}

}  // namespace
}  // namespace varno::session::signalling
