#pragma once
// The client's connection to the signalling server. One WebSocket belongs to a socket task in the task group of
// the connection's sending ends; this value holds only the ends of the two queues between that task and the
// flow, so sending never waits for the network. Each flow opens its own connection and uses it alone: requests go out numbered (the Hello is
// request 1), and answers are taken in arrival order and matched to nothing.
//
// The connection ends when it and every SignalSender made from it are gone (the server then sees a Close
// frame), when the server closes, or at the first network failure. From then on every send fails with
// Disconnected, and receive gives what had arrived before, then Disconnected.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/queue.h"
#include "async/task_group.h"
#include "protocol-rendezvous/envelope.h"
#include "protocol-rendezvous/requests.h"
#include "protocol-share/secure/session.h"
#include "session/relay_latency/relay_latency.h"
#include "session/session_error.h"
#include "session/signalling/hello_identity.h"
#include "varno/share/v1/control.pb.h"
#include "wire/bytes.h"

namespace varno::session::inline signalling {

namespace v1 = rendezvous::v1;

struct SignalSettings {
  std::chrono::steady_clock::duration ping_period = std::chrono::seconds(25);
  // Certificate authorities (PEM) trusted besides the system's store; tests trust their own CA through it.
  std::string extra_trust_anchors_pem;
  // How the relays that HelloOk lists are measured; tests point its trust anchors and cache at their own.
  relay_latency::ProbeSettings relay_probe{};
};

// Closes the outgoing queue when the last sending end goes, which tells the socket task to say goodbye. Holds
// the connection's tasks: the socket task and the relay measurement.
class OutgoingEnd {
 public:
  OutgoingEnd(std::shared_ptr<async::Queue<wire::Bytes>> queue, async::TaskGroup tasks)
      : queue_(std::move(queue)), tasks_(std::move(tasks)) {}
  OutgoingEnd(const OutgoingEnd&) = delete;
  OutgoingEnd& operator=(const OutgoingEnd&) = delete;
  ~OutgoingEnd();

  // Queues one encoded Envelope; Disconnected once the socket task has ended.
  [[nodiscard]] SessionResult<void> push(wire::Bytes envelope);

  [[nodiscard]] async::TaskGroup& tasks() { return tasks_; }

 private:
  std::shared_ptr<async::Queue<wire::Bytes>> queue_;
  async::TaskGroup tasks_;
};

// The receiving end of the incoming queue. Closing it when the connection goes tells the socket task to end at
// the next message from the server.
class IncomingEnd {
 public:
  explicit IncomingEnd(std::shared_ptr<async::Queue<wire::Bytes>> queue) : queue_(std::move(queue)) {}
  IncomingEnd(const IncomingEnd&) = delete;
  IncomingEnd& operator=(const IncomingEnd&) = delete;
  ~IncomingEnd();

  // The next payload; none once the socket task has ended and every payload was taken.
  [[nodiscard]] boost::asio::awaitable<std::optional<wire::Bytes>> pop();

 private:
  std::shared_ptr<async::Queue<wire::Bytes>> queue_;
};

// A further sending end of a connection's outgoing queue, for tasks that only report to the server. Its
// notices carry no request id.
class SignalSender {
 public:
  explicit SignalSender(std::shared_ptr<OutgoingEnd> end) : end_(std::move(end)) {}

  template <rendezvous::EnvelopeBody Body>
  [[nodiscard]] SessionResult<void> send_notice(Body body) const {
    return end_->push(rendezvous::envelope::encode_to_vec(rendezvous::notice_envelope(std::move(body))));
  }

 private:
  std::shared_ptr<OutgoingEnd> end_;
};

class SignalConnection {
 public:
  // Opens the WebSocket (ws only to a loopback address; wss checked against the system's certificate store and
  // the URL's host), sends the Hello, waits for HelloOk and starts measuring the listed relays in the
  // background. No time-out of its own.
  [[nodiscard]] static boost::asio::awaitable<SessionResult<SignalConnection>> connect(std::string url,
                                                                                       HelloIdentity identity,
                                                                                       SignalSettings settings);
  // With the production settings.
  [[nodiscard]] static boost::asio::awaitable<SessionResult<SignalConnection>> connect(std::string url,
                                                                                       HelloIdentity identity) {
    SignalSettings settings;
    return connect(std::move(url), std::move(identity), std::move(settings));
  }

  SignalConnection(SignalConnection&&) noexcept = default;
  SignalConnection& operator=(SignalConnection&&) noexcept = default;

  // Queues one numbered request; never waits.
  template <rendezvous::EnvelopeBody Body>
  [[nodiscard]] SessionResult<void> send(Body body) {
    return outgoing_->push(
        rendezvous::envelope::encode_to_vec(rendezvous::request_envelope(requests_, std::move(body))));
  }

  // The next server message with a body, in arrival order; an Error from the server fails as Server.
  [[nodiscard]] boost::asio::awaitable<SessionResult<v1::Envelope>> receive();

  // Seals a control message as a message record of channel 1 and sends it in a numbered PeerMessage.
  [[nodiscard]] SessionResult<void> send_to_peer(secure::SecureSession& session, std::string join_id,
                                                 const share::v1::ControlMessage& message);
  // The next control message from the peer of `join_id`. Every other server message is dropped, PeerMessage
  // and PeerLeft of other joins included: a second viewer's traffic must not break this join.
  [[nodiscard]] boost::asio::awaitable<SessionResult<share::v1::ControlMessage>> receive_from_peer(
      std::shared_ptr<secure::SecureSession> session, std::string join_id);

  [[nodiscard]] SignalSender sender() const { return SignalSender(outgoing_); }

  // What HelloOk said.
  const std::vector<v1::Relay>& relays() const { return relays_; }
  std::int64_t server_time_ms() const { return server_time_ms_; }

 private:
  SignalConnection(std::shared_ptr<OutgoingEnd> outgoing, std::unique_ptr<IncomingEnd> incoming)
      : outgoing_(std::move(outgoing)), incoming_(std::move(incoming)) {}

  std::shared_ptr<OutgoingEnd> outgoing_;
  std::unique_ptr<IncomingEnd> incoming_;
  rendezvous::RequestCounter requests_;
  std::vector<v1::Relay> relays_;
  std::int64_t server_time_ms_ = 0;
};

}  // namespace varno::session::signalling
