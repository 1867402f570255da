#pragma once
// A one-shot reply slot: one side answers once, the other waits for the answer. The waiter learns that no
// answer will come when the answering end is dropped unanswered. The two ends may live on different threads;
// each end is used by one task at a time. A cancelled wait ends with operation_aborted, as Asio's operations do,
// and leaves an answer that came for a later wait.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "async/wake.h"

namespace varno::async {

template <class T>
class OneShot {
  struct State {
    std::mutex lock;
    std::optional<T> value;
    bool answered = false;
    bool sender_gone = false;
    Wake ready;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    // The slot given up is closed unanswered.
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        give_up();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    ~Sender() { give_up(); }

    // Only the first answer counts.
    void send(T value) {
      {
        std::lock_guard guard(state_->lock);
        if (state_->answered) return;
        state_->answered = true;
        state_->value = std::move(value);
      }
      state_->ready.notify_all();
    }

   private:
    void give_up() {
      if (!state_) return;
      {
        std::lock_guard guard(state_->lock);
        state_->sender_gone = true;
      }
      state_->ready.notify_all();
      state_.reset();
    }

    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // The answer; none when no answer will come: the sender went unanswered, or the answer was taken already.
    [[nodiscard]] boost::asio::awaitable<std::optional<T>> receive() {
      for (;;) {
        {
          std::lock_guard guard(state_->lock);
          if (state_->value) co_return std::exchange(state_->value, std::nullopt);
          if (state_->sender_gone || state_->answered) co_return std::nullopt;
        }
        auto ready = state_->ready.wait_until([state = state_] {
          std::lock_guard guard(state->lock);
          return state->value || state->sender_gone || state->answered;
        });
        co_await std::move(ready);
      }
    }

   private:
    std::shared_ptr<State> state_;
  };

  [[nodiscard]] static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace varno::async
