#pragma once
// Attempts that run side by side until one of them yields: the connection attempts of a path race. The attempts
// run in a group of the racing task's own, on a strand of its executor, and end with the race. A cancelled wait
// ends with operation_aborted, as Asio's operations do: the race's, not an attempt's, which ends with nothing.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "async/queue.h"
#include "async/task_group.h"
#include "async/within.h"

namespace varno::async {

template <class T>
using Attempt = boost::asio::awaitable<std::optional<T>>;

namespace detail {

template <class T>
using Results = Queue<std::optional<T>>;

template <class T>
boost::asio::awaitable<void> report(Attempt<T> attempt, std::shared_ptr<Results<T>> results) {
  std::optional<T> result;
  try {
    result = co_await std::move(attempt);
  } catch (...) {
    // An attempt that failed with an exception, or that was cancelled so, ended with nothing.
  }
  (void)results->try_push(std::move(result));
}

}  // namespace detail

// The first value that one of the attempts yields; nothing once every attempt ended with nothing. The attempts
// still running then are stopped. An attempt that ends with nothing is not
// looked at again. When several have yielded by the time the first is looked at, a random one of them wins.
template <class T>
boost::asio::awaitable<std::optional<T>> first_success(std::vector<Attempt<T>> attempts) {
  auto results = std::make_shared<detail::Results<T>>();
  TaskGroup tasks(co_await boost::asio::this_coro::executor);
  const std::size_t count = attempts.size();
  for (auto& attempt : attempts) tasks.spawn(detail::report(std::move(attempt), results));
  for (std::size_t ended = 0; ended < count; ++ended) {
    // The results are never closed: a pop ends with an attempt's result or with the race's cancellation.
    auto next = results->pop();
    auto result = co_await std::move(next);
    if (!*result) continue;
    std::vector<T> found;
    found.push_back(std::move(**result));
    for (auto& other : results->take_all())
      if (other) found.push_back(std::move(*other));
    std::random_device random;
    const auto winner = std::uniform_int_distribution<std::size_t>(0, found.size() - 1)(random);
    co_return std::move(found[winner]);
  }
  co_return std::nullopt;
}

// The same, given up when `limit` passes first.
template <class T>
boost::asio::awaitable<std::optional<T>> first_success_within(std::vector<Attempt<T>> attempts,
                                                              std::chrono::milliseconds limit) {
  auto race = within(limit, first_success(std::move(attempts)));
  auto ended = co_await std::move(race);
  if (!ended) co_return std::nullopt;
  co_return std::move(*ended);
}

}  // namespace varno::async
