#include "session/signalling/signal_socket.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::session::inline signalling {

namespace net = boost::asio;

namespace {

// Payloads of binary messages go to the receiver in arrival order; other messages are dropped. Ends with the
// connection, or when the receiver is gone.
net::awaitable<void> read_loop(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<IncomingQueue> incoming) {
  for (;;) {
    auto message = co_await socket->read();
    if (!message) break;
    if (!message->binary) continue;
    Bytes payload(message->bytes.begin(), message->bytes.end());
    if (!incoming->try_push(std::move(payload))) break;
  }
  socket->close();
}

// The connection's only writer: queued Envelopes and the pings, one at a time. When every sending end is gone
// it says goodbye with a Close frame; at any failure it just ends.
net::awaitable<void> write_loop(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<OutgoingQueue> outgoing,
                                std::chrono::steady_clock::duration ping_period) {
  using namespace net::experimental::awaitable_operators;
  net::steady_timer ping(co_await net::this_coro::executor);
  auto next_ping = std::chrono::steady_clock::now() + ping_period;
  for (;;) {
    ping.expires_at(next_ping);
    // A pop that loses the race takes no item, so nothing queued is lost to a ping. When the reader ends first,
    // this loop is cancelled: both waits end aborted and so does the loop.
    auto next = co_await (outgoing->pop() || ping.async_wait(net::use_awaitable));
    if (next.index() == 1) {
      next_ping += ping_period;
      if (!co_await socket->ping()) break;
      continue;
    }
    auto& item = std::get<0>(next);
    if (!item) {
      // Closed and drained: every sending end is gone.
      (void)co_await socket->send_close();
      break;
    }
    if (!co_await socket->write(*item)) break;
  }
  socket->close();
}

}  // namespace

net::awaitable<void> run_signal_socket(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<OutgoingQueue> outgoing,
                                       std::shared_ptr<IncomingQueue> incoming,
                                       std::chrono::steady_clock::duration ping_period) {
  using namespace net::experimental::awaitable_operators;
  // The task ends by its queues, not by its group's stop: the closing of the outgoing queue when the last
  // sending end goes is its stop, after which it still says goodbye to the server.
  co_await net::this_coro::reset_cancellation_state(net::disable_cancellation());
  co_await (read_loop(socket, incoming) || write_loop(socket, outgoing, ping_period));
  socket->close();
  outgoing->close();
  incoming->close();
}

}  // namespace varno::session::signalling
