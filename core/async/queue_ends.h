#pragma once
// The two ends of a queue between one owner that pushes and one that takes, each end held by one task at a time
// (the two may be on different threads). Dropping the pushing end closes the queue: the taker still gets what is
// queued, then the end. Dropping the taking end closes the queue and drops what it holds, so that a pusher
// waiting for room learns at once that nobody takes any more. A cancelled wait ends with operation_aborted, as
// Asio's operations do.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "async/queue.h"

namespace varno::async {

template <class T>
class QueueSender {
 public:
  explicit QueueSender(std::shared_ptr<Queue<T>> queue) : queue_(std::move(queue)) {}
  QueueSender(QueueSender&&) noexcept = default;
  QueueSender& operator=(QueueSender&&) = delete;
  ~QueueSender() {
    if (queue_) queue_->close();
  }

  // Waits while the queue is full. False, with the item dropped, once the taking end is gone.
  [[nodiscard]] boost::asio::awaitable<bool> send(T item) { return queue_->push(std::move(item)); }

 private:
  std::shared_ptr<Queue<T>> queue_;
};

template <class T>
class QueueReceiver {
 public:
  explicit QueueReceiver(std::shared_ptr<Queue<T>> queue) : queue_(std::move(queue)) {}
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) = delete;
  ~QueueReceiver() {
    if (!queue_) return;
    queue_->close();
    (void)queue_->take_all();
  }

  // The next item in sending order; none once the pushing end is gone and every item was taken.
  [[nodiscard]] boost::asio::awaitable<std::optional<T>> receive() { return queue_->pop(); }

 private:
  std::shared_ptr<Queue<T>> queue_;
};

template <class T>
[[nodiscard]] std::pair<QueueSender<T>, QueueReceiver<T>> make_queue_ends(std::size_t capacity) {
  auto queue = std::make_shared<Queue<T>>(capacity);
  return {QueueSender<T>(queue), QueueReceiver<T>(queue)};
}

}  // namespace varno::async
