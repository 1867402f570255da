#pragma once
// Runs a blocking call (socket calls with read time-outs, name resolution) off the asynchronous runtime's
// threads, on Asio's system thread pool, which serves as the runtime's blocking pool, and resumes the waiting
// task on its own executor with the result. The call runs on a pool thread and must not touch what the task's
// strand guards. It cannot be cancelled: a cancelled wait still ends only when the call has returned.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <type_traits>
#include <utility>

namespace varno::async {

template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work>> run_blocking(Work work) {
  namespace net = boost::asio;
  using Result = std::invoke_result_t<Work>;
  auto initiate = [](auto handler, Work call) {
    // Counted as work of the waiting task's executor until the result is handed back.
    auto guard = net::make_work_guard(net::get_associated_executor(handler));
    net::post(net::system_executor(),
              [handler = std::move(handler), call = std::move(call), guard = std::move(guard)]() mutable {
                Result result = call();
                auto executor = guard.get_executor();
                net::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
                  std::move(handler)(std::move(result));
                });
                guard.reset();
              });
  };
  co_return co_await net::async_initiate<const net::use_awaitable_t<>&, void(Result)>(initiate, net::use_awaitable,
                                                                                       std::move(work));
}

}  // namespace varno::async
