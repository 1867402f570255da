#pragma once
// Lets the executor run the work queued before the calling task once, then resumes it: a task that finds work
// ready again and again does not hold its executor, and one that waits for a burst to go on gives the tasks
// feeding it their turn.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::async {

inline boost::asio::awaitable<void> next_turn() {
  auto turn = boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  co_await std::move(turn);
}

}  // namespace varno::async
