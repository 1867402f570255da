#include "session/running/session_wait.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <mutex>
#include <random>

namespace varno::session::inline running {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

namespace {

// What the watchers of one wait tell its loop.
struct WaitState {
  explicit WaitState(std::size_t wakes) : woken(wakes, false) {}

  // The lowest number of a notified wake-up, or 0.
  unsigned first_woken() {
    std::lock_guard guard(lock);
    for (std::size_t i = 0; i < woken.size(); ++i) {
      if (woken[i]) return static_cast<unsigned>(i + 1);
    }
    return 0;
  }

  std::mutex lock;
  std::vector<bool> woken;
  async::Wake changed;
};

// Never completes on its own; only a cancellation ends it.
net::awaitable<void> forever() {
  async::Wake never;
  (void)co_await never.wait();
}

net::awaitable<void> watch_wake(std::shared_ptr<async::Wake> wake, std::shared_ptr<WaitState> state, std::size_t index) {
  auto seen = wake->changes();
  for (;;) {
    auto woken = wake->wait_since(seen);
    if (!co_await std::move(woken)) co_return;
    // Counted before the wake-up is recorded: one that comes after the record ends the next wait at once.
    seen = wake->changes();
    {
      std::lock_guard guard(state->lock);
      state->woken[index] = true;
    }
    state->changed.notify_all();
  }
}

net::awaitable<void> watch_peer_left(SignalConnection* server, std::string join_id,
                                     std::shared_ptr<std::atomic<bool>> peer_left, std::shared_ptr<WaitState> state) {
  co_await watch_server(*server, std::move(join_id));
  peer_left->store(true);
  state->changed.notify_all();
  co_await forever();
}

net::awaitable<void> watch_all(std::vector<std::shared_ptr<async::Wake>> wakes, SignalConnection* server,
                               std::string join_id, std::shared_ptr<std::atomic<bool>> peer_left,
                               std::shared_ptr<WaitState> state, std::size_t from) {
  if (from < wakes.size()) {
    auto one = watch_wake(wakes[from], state, from);
    auto rest = watch_all(wakes, server, join_id, peer_left, state, from + 1);
    co_await (std::move(one) || std::move(rest));
  } else if (server) {
    co_await watch_peer_left(server, std::move(join_id), std::move(peer_left), std::move(state));
  } else {
    co_await forever();
  }
}

net::awaitable<unsigned> wait_loop(WaitSources& sources, std::shared_ptr<WaitState> state) {
  std::minstd_rand coin(std::random_device{}());
  for (;;) {
    // Counted before the looks below: a watcher's record made after them ends the wait at once.
    const auto seen = state->changed.changes();
    const bool own_first = sources.order == WaitSources::Order::own_first || coin() % 2 == 0;
    if (own_first && sources.poll_own()) co_return 0;
    if (const unsigned woken = state->first_woken()) co_return woken;
    if (!own_first && sources.poll_own()) co_return 0;

    auto arrived = sources.control->ready();
    auto changed = state->changed.wait_since(seen);
    if (const auto deadline = sources.deadline()) {
      auto sleep = sources.clock->sleep_until(*deadline);
      (void)co_await (std::move(arrived) || std::move(changed) || std::move(sleep));
    } else {
      (void)co_await (std::move(arrived) || std::move(changed));
    }
  }
}

}  // namespace

net::awaitable<void> watch_server(SignalConnection& signal, std::string join_id) {
  for (;;) {
    auto message = co_await signal.receive();
    if (!message) break;
    if (message->body_case() == v1::Envelope::kPeerLeft && message->peer_left().join_id() == join_id) co_return;
  }
  co_await forever();
}

net::awaitable<unsigned> run_session_wait(WaitSources sources) {
  auto state = std::make_shared<WaitState>(sources.wakes.size());
  auto loop = wait_loop(sources, state);
  auto watchers = watch_all(sources.wakes, sources.server, sources.join_id, sources.peer_left, state, 0);
  auto ended = co_await (std::move(loop) || std::move(watchers));
  co_return std::get<0>(ended);
}

}  // namespace varno::session::running
