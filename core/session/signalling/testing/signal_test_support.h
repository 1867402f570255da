#pragma once
// Runs a test's coroutine against the test signalling server on one io_context.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "async/clock.h"
#include "fixtures/signal_server.h"
#include "session/signalling/hello_identity.h"

namespace varno::session::test {

namespace net = boost::asio;

inline HelloIdentity identity(std::string install_id = "install-1") {
  return HelloIdentity{.app_version = "1.2.3",
                       .platform = "linux",
                       .access_token = "token-abc",
                       .install_id = std::move(install_id),
                       .new_install = true,
                       .install_source = "store"};
}

// `body` gets the server and must finish; the limit only stops a scenario that hangs, with room for a slow,
// busy machine.
inline void run_with_server(fixture::SignalServer::Options options,
                            std::function<net::awaitable<void>(fixture::SignalServer&)> body) {
  net::io_context io;
  fixture::SignalServer server(io.get_executor(), std::move(options));
  bool finished = false;
  std::exception_ptr failure;
  net::co_spawn(io, body(server), [&](std::exception_ptr e) {
    finished = true;
    failure = e;
    io.stop();
  });
  io.run_for(std::chrono::seconds(120));
  EXPECT_TRUE(finished) << "the test did not finish in time";
  if (failure) std::rethrow_exception(failure);
}

inline void run_with_server(std::function<net::awaitable<void>(fixture::SignalServer&)> body) {
  run_with_server(fixture::SignalServer::Options{}, std::move(body));
}

// Polls `done` every few milliseconds until it holds; the limit of 30 s only ends a wait for something that
// never comes.
inline net::awaitable<bool> eventually(std::function<bool()> done) {
  net::steady_timer timer(co_await net::this_coro::executor);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    if (done()) co_return true;
    if (std::chrono::steady_clock::now() >= limit) co_return false;
    timer.expires_after(std::chrono::milliseconds(5));
    co_await timer.async_wait(net::use_awaitable);
  }
}

// The value of a step that has to succeed; a failure ends the scenario with the step's name and the error's text.
template <class T, class E>
T must(std::expected<T, E> result, const char* step) {
  if (!result) {
    if constexpr (requires { std::string(result.error().text()); })
      throw std::runtime_error(std::string(step) + ": " + std::string(result.error().text()));
    throw std::runtime_error(step);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

template <class T>
net::awaitable<std::optional<T>> wrapped(net::awaitable<T> task) {
  co_return co_await std::move(task);
}

// Runs the task on a strand of its own and waits for it, the way each side's flow runs on a runtime of several
// threads. The result comes back wrapped: co_spawn hands back only values it can make empty.
template <class T>
net::awaitable<std::optional<T>> on_own_strand(net::io_context& io, net::awaitable<T> task) {
  auto spawned = net::co_spawn(net::make_strand(io), wrapped(std::move(task)), net::use_awaitable);
  co_return co_await std::move(spawned);
}

}  // namespace varno::session::test
