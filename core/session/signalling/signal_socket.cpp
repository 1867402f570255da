#include "session/signalling/signal_socket.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "async/race.h"

namespace varno::session::inline signalling {

namespace net = boost::asio;

namespace {

// Payloads of binary messages go to the receiver in arrival order; other messages are dropped. Ends with the
// connection, or when the receiver is gone.
net::awaitable<void> read_loop(std::shared_ptr<transport::WebSocketClient> socket,
                               std::shared_ptr<IncomingQueue> incoming) {
  for (;;) {
    auto message = co_await socket->read();
    if (!message) break;
    if (!message->binary) continue;
    wire::Bytes payload(message->bytes.begin(), message->bytes.end());
    if (!incoming->try_push(std::move(payload))) break;
  }
  socket->close();
}

// The connection's only writer: queued Envelopes and the pings, one at a time. When every sending end is gone
// it says goodbye with a Close frame; at any failure it just ends.
net::awaitable<void> write_loop(std::shared_ptr<transport::WebSocketClient> socket,
                                std::shared_ptr<OutgoingQueue> outgoing,
                                std::chrono::steady_clock::duration ping_period) {
  net::steady_timer ping(co_await net::this_coro::executor);
  auto next_ping = std::chrono::steady_clock::now() + ping_period;
  for (;;) {
    ping.expires_at(next_ping);
    // A pop that loses the race takes no item, so nothing queued is lost to a ping. When the reader ends first,
    // this loop is cancelled: both waits end aborted and so does the loop.
    auto raced = async::race(outgoing->pop(), ping.async_wait(net::use_awaitable));
    auto next = co_await std::move(raced);
    if (next.first == 1) {
      next_ping += ping_period;
      if (!co_await socket->ping()) break;
      continue;
    }
    auto& item = *next.a;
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

net::awaitable<void> run_signal_socket(std::shared_ptr<transport::WebSocketClient> socket,
                                       std::shared_ptr<OutgoingQueue> outgoing, std::shared_ptr<IncomingQueue> incoming,
                                       std::chrono::steady_clock::duration ping_period) {
  // The task ends by its queues, not by its group's stop: the closing of the outgoing queue when the last
  // sending end goes is its stop, after which it still says goodbye to the server.
  co_await net::this_coro::reset_cancellation_state(net::disable_cancellation());
  auto loops = async::race(read_loop(socket, incoming), write_loop(socket, outgoing, ping_period));
  (void)co_await std::move(loops);
  socket->close();
  outgoing->close();
  incoming->close();
}

}  // namespace varno::session::signalling
