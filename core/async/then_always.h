#pragma once
// Awaits a task and then runs a clean-up however the task ended (with a value, an exception or a cancellation's
// operation_aborted), in the awaiting task's own code path once the task has resumed it, and passes the task's
// outcome on unchanged. The clean-up must be noexcept: a failing clean-up may neither hide the task's own
// exception nor be dropped without a word.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace varno::async {

template <class T, class Cleanup>
  requires std::is_nothrow_invocable_v<Cleanup&>
boost::asio::awaitable<T> then_always(boost::asio::awaitable<T> work, Cleanup cleanup) {
  if constexpr (std::is_void_v<T>) {
    try {
      co_await std::move(work);
    } catch (...) {
      cleanup();
      throw;
    }
    cleanup();
  } else {
    std::optional<T> value;
    try {
      value.emplace(co_await std::move(work));
    } catch (...) {
      cleanup();
      throw;
    }
    cleanup();
    co_return std::move(*value);
  }
}

}  // namespace varno::async
