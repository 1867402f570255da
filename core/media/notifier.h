#pragma once
// Wakes one waiting task, and remembers one wake-up given while nobody waits, so that an item pushed between a
// waiter's empty check and its wait is not missed. notify() may be called from any thread; a wait that is
// cancelled loses nothing but the remembered wake-up, which is why waiters look at their source before waiting.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno {

class Notifier {
 public:
  explicit Notifier(boost::asio::any_io_executor executor) : wake_(executor, 1) {}

  void notify() { (void)wake_.try_send(boost::system::error_code{}); }

  // Completes at the next wake-up, or at once when one is remembered. Cancellation ends it without an error.
  [[nodiscard]] boost::asio::awaitable<void> wait() {
    (void)co_await wake_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
  }

 private:
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake_;
};

}  // namespace varno
