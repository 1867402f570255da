#include "session/signalling/signal_connection.h"

#include <boost/asio/this_coro.hpp>

#include "protocol-rendezvous/receive.h"
#include "protocol-share/control/codec.h"
#include "session/signalling/signal_socket.h"
#include "async/on_strand.h"
#include "async/queue.h"
#include "transport/web_socket_url.h"

namespace varno::session::inline signalling {

namespace net = boost::asio;

namespace {

constexpr std::uint32_t protocol_major = 1;
constexpr std::uint32_t protocol_minor = 4;
constexpr std::uint8_t control_channel = 1;

v1::Hello hello_from(HelloIdentity identity) {
  v1::Hello hello;
  hello.set_protocol_major(protocol_major);
  hello.set_protocol_minor(protocol_minor);
  hello.set_app_version(std::move(identity.app_version));
  hello.set_platform(std::move(identity.platform));
  hello.set_access_token(std::move(identity.access_token));
  hello.set_install_id(std::move(identity.install_id));
  hello.set_new_install(identity.new_install);
  hello.set_install_source(std::move(identity.install_source));
  return hello;
}

}  // namespace

OutgoingEnd::~OutgoingEnd() { queue_->close(); }

SessionResult<void> OutgoingEnd::push(wire::Bytes envelope) {
  if (!queue_->try_push(std::move(envelope))) return std::unexpected(SessionError::disconnected());
  return {};
}

IncomingEnd::~IncomingEnd() { queue_->close(); }

net::awaitable<std::optional<wire::Bytes>> IncomingEnd::pop() { return queue_->pop(); }

net::awaitable<SessionResult<SignalConnection>> SignalConnection::connect(std::string url, HelloIdentity identity,
                                                                          SignalSettings settings) {
  // The Hello carries an access token, so a plain connection may only stay on this machine.
  auto parsed = transport::parse_web_socket_url(url);
  if (!parsed)
    co_return std::unexpected(SessionError::io(wire::IoError{wire::IoErrorKind::Other, parsed.error().text}));
  // The socket is used only on the strand of the connection's tasks.
  async::TaskGroup tasks(co_await net::this_coro::executor);
  transport::RelaySettings socket_settings;
  socket_settings.extra_trust_anchors_pem = std::move(settings.extra_trust_anchors_pem);
  auto opening = async::on_strand(tasks.strand(),
                                  transport::WebSocketClient::open(std::move(*parsed), std::move(socket_settings)));
  auto socket = co_await std::move(opening);
  if (!socket) co_return std::unexpected(SessionError::io(socket.error()));

  auto outgoing = std::make_shared<OutgoingQueue>();
  auto incoming = std::make_shared<IncomingQueue>();
  tasks.spawn(run_signal_socket(std::move(*socket), outgoing, incoming, settings.ping_period));
  auto outgoing_end = std::make_shared<OutgoingEnd>(std::move(outgoing), std::move(tasks));
  SignalConnection connection(outgoing_end, std::make_unique<IncomingEnd>(std::move(incoming)));

  if (auto sent = connection.send(hello_from(std::move(identity))); !sent) co_return std::unexpected(sent.error());
  auto first = co_await connection.receive();
  if (!first) co_return std::unexpected(first.error());
  auto ok = rendezvous::expect_reply<v1::HelloOk>(std::move(*first));
  if (!ok) co_return std::unexpected(SessionError::protocol(ok.error().text));
  connection.relays_.assign(ok->relays().begin(), ok->relays().end());
  connection.server_time_ms_ = ok->server_time_ms();

  // The measurement reports through its own sending end and never holds up or fails the connection.
  relay_latency::ReportSender report = [sender = connection.sender()](v1::RelayLatency latency) {
    (void)sender.send_notice(std::move(latency));
  };
  relay_latency::start(outgoing_end->tasks(), connection.relays_, std::move(report), std::move(settings.relay_probe));
  co_return connection;
}

net::awaitable<SessionResult<v1::Envelope>> SignalConnection::receive() {
  for (;;) {
    auto next = incoming_->pop();
    auto payload = co_await std::move(next);
    if (!payload) co_return std::unexpected(SessionError::disconnected());
    auto message = rendezvous::read_server_message(*payload);
    if (!message) co_return std::unexpected(SessionError::from_receive(message.error()));
    // An Envelope without a body, or with a body this client does not know, is skipped.
    if (*message) co_return std::move(**message);
  }
}

SessionResult<void> SignalConnection::send_to_peer(secure::SecureSession& session, std::string join_id,
                                                   const share::v1::ControlMessage& message) {
  auto record = session.seal_message_record(control_channel, share::encode_control_to_vec(message));
  if (!record) return std::unexpected(SessionError::secure(std::move(record.error())));
  v1::PeerMessage peer;
  peer.set_join_id(std::move(join_id));
  peer.set_data(record->data(), record->size());
  return send(std::move(peer));
}

net::awaitable<SessionResult<share::v1::ControlMessage>> SignalConnection::receive_from_peer(
    std::shared_ptr<secure::SecureSession> session, std::string join_id) {
  for (;;) {
    auto envelope = co_await receive();
    if (!envelope) co_return std::unexpected(envelope.error());
    if (envelope->has_peer_left()) {
      if (envelope->peer_left().join_id() != join_id) continue;
      co_return std::unexpected(SessionError::peer_left());
    }
    if (!envelope->has_peer_message() || envelope->peer_message().join_id() != join_id) continue;
    auto record = session->open_message_record(wire::as_bytes(envelope->peer_message().data()));
    if (!record) co_return std::unexpected(SessionError::secure(std::move(record.error())));
    if (record->channel != control_channel)
      co_return std::unexpected(SessionError::protocol("record is for another channel"));
    auto message = share::decode_control_loop(record->payload);
    if (!message || message->body_case() == share::v1::ControlMessage::BODY_NOT_SET)
      co_return std::unexpected(SessionError::protocol("invalid control message"));
    co_return std::move(*message);
  }
}

}  // namespace varno::session::signalling
