#pragma once
// The task that owns a signalling connection's WebSocket and moves bytes between it and the connection's two
// queues. It ends at the first network failure, when the server closes, when a payload arrives for a receiver
// that is gone, or when every sending end is gone (then it sends a Close frame first). On ending it closes
// both queues: senders fail from then on, and the receiver takes what was queued before it learns of the end.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "async/queue.h"
#include "transport/web_socket_client.h"
#include "wire/bytes.h"

namespace varno::session::inline signalling {

// An item of the outgoing queue: one encoded Envelope, sent as one binary message.
using OutgoingQueue = async::Queue<wire::Bytes>;
// Payloads of binary messages from the server, not yet decoded.
using IncomingQueue = async::Queue<wire::Bytes>;

// Runs on the socket's strand and ignores cancellation. A Ping with an empty payload goes out one `ping_period` after the start and
// then every `ping_period`.
boost::asio::awaitable<void> run_signal_socket(std::shared_ptr<transport::WebSocketClient> socket,
                                               std::shared_ptr<OutgoingQueue> outgoing,
                                               std::shared_ptr<IncomingQueue> incoming,
                                               std::chrono::steady_clock::duration ping_period);

}  // namespace varno::session::signalling
