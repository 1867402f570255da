#pragma once
// Runs a short blocking call that someone waits for (the password check of an entry) on a thread of its own that
// ends with the call, and resumes the waiting task on its own executor with the result. The blocking pool's
// threads may all be held by calls that wait long on other programs (clipboard owners, the service, a starting
// capture), and such a call must not queue behind them. The task's executor is resumed last, as by
// run_on_thread, and the thread is joined when the wait ends. Not cancellable.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <pthread.h>

#include <thread>
#include <type_traits>
#include <utility>

namespace varno::async {

template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work>> run_apart(const char* name, Work work) {
  namespace net = boost::asio;
  using Result = std::invoke_result_t<Work>;
  std::jthread thread;
  auto initiate = [&thread, name](auto handler, Work call) {
    auto executor = net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
    thread = std::jthread([handler = std::move(handler), call = std::move(call), executor = std::move(executor),
                           name]() mutable {
      pthread_setname_np(pthread_self(), name);
      Result result = call();
      net::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
        std::move(handler)(std::move(result));
      });
    });
  };
  auto waiting = net::async_initiate<const net::use_awaitable_t<>&, void(Result)>(initiate, net::use_awaitable,
                                                                                  std::move(work));
  co_return co_await std::move(waiting);
}

}  // namespace varno::async
