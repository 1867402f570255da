#pragma once
// A deadline on one operation: the operation and a timer race, and the loser is stopped. Every wait with a
// time limit goes through here rather than racing its own timer. A cancelled wait ends with operation_aborted,
// as Asio's operations do, unless the operation itself ended first and its outcome is given.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <optional>
#include <type_traits>
#include <utility>

#include "async/race.h"

namespace varno::async {

// What within gives: the operation's value, or whether it ended in time for an operation without one.
template <class T>
using WithinResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// The operation's outcome, or nothing once `limit` has passed first; the operation is then stopped.
template <class T>
boost::asio::awaitable<WithinResult<T>> within(std::chrono::steady_clock::duration limit,
                                               boost::asio::awaitable<T> operation) {
  namespace net = boost::asio;
  net::steady_timer timer(co_await net::this_coro::executor, limit);
  auto deadline = timer.async_wait(net::as_tuple(net::use_awaitable));
  auto raced = race(std::move(operation), std::move(deadline));
  auto ended = co_await std::move(raced);
  if (ended.first == 0) {
    if constexpr (std::is_void_v<T>)
      co_return true;
    else
      co_return std::move(*ended.a);
  }
  const auto [passed] = *ended.b;
  // The deadline ends aborted only when this wait is cancelled: an operation that ended first would have won.
  if (passed == net::error::operation_aborted) throw boost::system::system_error(passed);
  co_return WithinResult<T>{};
}

}  // namespace varno::async
