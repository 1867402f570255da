#pragma once
// A deadline on one operation: the operation and a timer race, and the loser is stopped. Every wait with a
// time limit goes through here rather than racing its own timer. A cancelled wait ends with operation_aborted,
// as Asio's operations do, unless the operation itself ended first and its outcome is given.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <optional>
#include <type_traits>
#include <utility>

namespace varno::async {

// What within gives: the operation's value, or whether it ended in time for an operation without one.
template <class T>
using WithinResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

namespace detail {

// The operation's value in a box of its own, so that a value that is itself a variant stays one alternative of
// the race.
template <class T>
struct Boxed {
  T value;
};

template <class T>
boost::asio::awaitable<Boxed<T>> boxed(boost::asio::awaitable<T> operation) {
  auto value = co_await std::move(operation);
  co_return Boxed<T>{std::move(value)};
}

}  // namespace detail

// The operation's outcome, or nothing once `limit` has passed first; the operation is then stopped.
template <class T>
boost::asio::awaitable<WithinResult<T>> within(std::chrono::steady_clock::duration limit,
                                               boost::asio::awaitable<T> operation) {
  namespace net = boost::asio;
  using namespace net::experimental::awaitable_operators;
  net::steady_timer timer(co_await net::this_coro::executor, limit);
  auto deadline = timer.async_wait(net::as_tuple(net::use_awaitable));
  if constexpr (std::is_void_v<T>) {
    auto race = std::move(operation) || std::move(deadline);
    auto ended = co_await std::move(race);
    if (ended.index() == 0) co_return true;
    const auto [passed] = std::get<1>(ended);
    // The deadline ends aborted only when this wait is cancelled: an operation that ended first would have won.
    if (passed == net::error::operation_aborted) throw boost::system::system_error(passed);
    co_return false;
  } else {
    auto race = detail::boxed(std::move(operation)) || std::move(deadline);
    auto ended = co_await std::move(race);
    if (ended.index() == 0) co_return std::move(std::get<0>(ended).value);
    const auto [passed] = std::get<1>(ended);
    if (passed == net::error::operation_aborted) throw boost::system::system_error(passed);
    co_return std::nullopt;
  }
}

}  // namespace varno::async
