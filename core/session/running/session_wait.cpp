#include "session/running/session_wait.h"

#include <random>
#include <stdexcept>

#include "async/one_shot.h"

namespace varno::session::inline running {

namespace net = boost::asio;

namespace {

// What the helpers of one wait tell its deciding task. Touched on the session's strand only.
struct WaitState {
  explicit WaitState(std::size_t wakes) : woken(wakes, false) {}

  // The lowest number of a wake-up taken, or 0.
  unsigned first_woken() const {
    for (std::size_t i = 0; i < woken.size(); ++i) {
      if (woken[i]) return static_cast<unsigned>(i + 1);
    }
    return 0;
  }

  std::vector<bool> woken;
  bool decided = false;
};

// Takes one notification of the wake-up for the wait, or gives it back when the wait has decided meanwhile.
net::awaitable<void> watch_wake(std::shared_ptr<async::Wake> wake, std::size_t index, std::shared_ptr<WaitState> state,
                                std::shared_ptr<PeerEvents> events) {
  auto woken = wake->wait();
  co_await std::move(woken);
  if (state->decided) {
    wake->notify_one();
    co_return;
  }
  state->woken[index] = true;
  events->changed().notify_all();
}

net::awaitable<void> notify_at(std::shared_ptr<async::Clock> clock, async::Clock::time_point at,
                               std::shared_ptr<PeerEvents> events) {
  auto sleep = clock->sleep_until(at);
  co_await std::move(sleep);
  events->changed().notify_all();
}

net::awaitable<void> decide(WaitSources sources, std::shared_ptr<WaitState> state, std::shared_ptr<PeerEvents> events,
                            async::OneShot<unsigned>::Sender answer) {
  std::minstd_rand coin(std::random_device{}());
  for (;;) {
    // Counted before the looks below: a record made after them ends the wait for the next look at once.
    const auto seen = events->changed().changes();
    const bool own_first = sources.order == WaitSources::Order::own_first || coin() % 2 == 0;
    unsigned decided_by = 0;
    bool decided = own_first && sources.poll_own();
    if (!decided) decided = (decided_by = state->first_woken()) != 0;
    if (!decided) decided = !own_first && sources.poll_own();
    if (decided) {
      state->decided = true;
      for (std::size_t i = 0; i < state->woken.size(); ++i) {
        if (state->woken[i] && i + 1 != decided_by) sources.wakes[i]->notify_one();
      }
      answer.send(decided_by);
      co_return;
    }
    auto next = events->changed().wait_since(seen);
    co_await std::move(next);
  }
}

}  // namespace

net::awaitable<void> watch_server(std::shared_ptr<SignalConnection> signal, std::string join_id,
                                  std::shared_ptr<PeerEvents> events, SessionTiming timing) {
  for (;;) {
    auto next = signal->receive();
    auto message = co_await std::move(next);
    if (!message) co_return;
    if (message->body_case() == v1::Envelope::kPeerLeft && message->peer_left().join_id() == join_id) break;
  }
  // The server no longer needs to be heard: the session ends with the peer's Close or with this.
  auto grace = timing.clock->sleep_until(timing.clock->now() + timing.peer_left_grace);
  co_await std::move(grace);
  events->peer_left_without_close();
}

net::awaitable<unsigned> run_session_wait(async::TaskGroup::Strand strand, std::shared_ptr<PeerEvents> events,
                                          WaitSources sources) {
  auto [answer, decision] = async::OneShot<unsigned>::make();
  auto state = std::make_shared<WaitState>(sources.wakes.size());
  // The wait's tasks end with it, also when it is dropped.
  async::TaskGroup tasks(std::move(strand));
  for (std::size_t i = 0; i < sources.wakes.size(); ++i) tasks.spawn(watch_wake(sources.wakes[i], i, state, events));
  if (sources.deadline) tasks.spawn(notify_at(sources.clock, *sources.deadline, events));
  tasks.spawn(decide(std::move(sources), state, events, std::move(answer)));
  auto decided = decision.receive();
  auto woken = co_await std::move(decided);
  // No answer comes only when the deciding task failed; a cancellation of this wait ends the receive itself.
  if (!woken) throw std::runtime_error("the session's wait ended undecided");
  co_return *woken;
}

}  // namespace varno::session::running
