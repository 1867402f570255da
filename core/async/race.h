#pragma once
// Two operations side by side until the first ends; the other is then stopped. Every race of two waits goes
// through here rather than through the awaitable operators or a parallel group of its own.
//
// The outcome names the operation that ended first and keeps what each one gave: a loser may finish as it is
// stopped (a pop that had taken an item already), and a caller that must lose nothing looks at it too. Each
// value keeps its own slot, so a value that is itself a variant stays whole. The winner's exception is rethrown,
// and so is a loser's, unless the loser merely ended aborted as it was stopped. A cancelled race ends with
// operation_aborted, as Asio's operations do.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace varno::async {

// What an operation of a race gives: its value, or std::monostate for an operation without one.
template <class T>
using RaceValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class A, class B>
struct Raced {
  // 0 when the first operation ended first, 1 when the second did.
  std::size_t first = 0;
  // What each operation gave: the winner's always, the loser's only when it finished as it was stopped.
  std::optional<RaceValue<A>> a;
  std::optional<RaceValue<B>> b;
};

namespace detail {

// The operation's value in an optional, which the parallel group can make empty for a branch that threw.
template <class T>
boost::asio::awaitable<std::optional<RaceValue<T>>> valued(boost::asio::awaitable<T> operation) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(operation);
    co_return std::monostate{};
  } else {
    auto value = co_await std::move(operation);
    co_return std::optional<T>(std::move(value));
  }
}

inline void rethrow_failure(const std::exception_ptr& failure, bool lost) {
  if (!failure) return;
  if (lost) {
    try {
      std::rethrow_exception(failure);
    } catch (const boost::system::system_error& e) {
      if (e.code() == boost::asio::error::operation_aborted) return;
      throw;
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace detail

template <class A, class B>
boost::asio::awaitable<Raced<A, B>> race(boost::asio::awaitable<A> a, boost::asio::awaitable<B> b) {
  namespace net = boost::asio;
  const auto executor = co_await net::this_coro::executor;
  auto group = net::experimental::make_parallel_group(net::co_spawn(executor, detail::valued(std::move(a)), net::deferred),
                                                      net::co_spawn(executor, detail::valued(std::move(b)), net::deferred));
  auto both = group.async_wait(net::experimental::wait_for_one(), net::use_awaitable);
  auto [order, a_failure, a_value, b_failure, b_value] = co_await std::move(both);
  detail::rethrow_failure(a_failure, order[0] != 0);
  detail::rethrow_failure(b_failure, order[0] != 1);
  // Built in place: a value need not be assignable.
  co_return Raced<A, B>{order[0], a_failure ? std::nullopt : std::move(a_value),
                        b_failure ? std::nullopt : std::move(b_value)};
}

}  // namespace varno::async
