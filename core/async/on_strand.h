#pragma once
// Runs an operation on a strand and resumes the caller on its own executor: the hop to the strand that owns a
// socket or a connection. The function object that makes the operation, and whatever it holds, lives until the
// operation completes.
//
// A cancellation of the caller reaches the operation through a signal of its own, shared with every step that
// forwards it and emitted only on the strand. Boost 1.81's co_spawn would otherwise post the cancellation to the
// strand with a pointer into the caller's completion handler, which is gone when the operation completes before
// the posted step runs: a read cancelled just as its stream ends.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <type_traits>
#include <utility>

namespace varno::async {

// `make` is called on the strand and returns the awaitable to run there.
template <class Strand, class Make>
auto on_strand(Strand strand, Make make) -> boost::asio::awaitable<typename std::invoke_result_t<Make&>::value_type> {
  namespace net = boost::asio;
  auto signal = std::make_shared<net::cancellation_signal>();
  net::cancellation_state state = co_await net::this_coro::cancellation_state;
  if (state.slot().is_connected()) {
    state.slot().assign([signal, strand](net::cancellation_type type) {
      net::post(strand, [signal, type] { signal->emit(type); });
    });
  }
  auto run = net::co_spawn(strand, std::move(make), net::bind_cancellation_slot(signal->slot(), net::use_awaitable));
  co_return co_await std::move(run);
}

// The same for an operation made already; it starts on the strand.
template <class Strand, class T>
boost::asio::awaitable<T> on_strand(Strand strand, boost::asio::awaitable<T> operation) {
  auto make = [operation = std::move(operation)]() mutable { return std::move(operation); };
  auto run = on_strand(std::move(strand), std::move(make));
  co_return co_await std::move(run);
}

}  // namespace varno::async
