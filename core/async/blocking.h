#pragma once
// Runs a blocking call (socket calls with read time-outs, name resolution) off the asynchronous runtime's
// threads, on Asio's system thread pool, which serves as the runtime's blocking pool, and resumes the waiting
// task on its own executor with the result. The call runs on a pool thread and must not touch what the task's
// strand guards. It cannot be cancelled: a cancelled wait still ends only when the call has returned.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <pthread.h>

#include <thread>
#include <type_traits>
#include <utility>

#include "async/one_shot.h"

namespace varno::async {

template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work>> run_blocking(Work work) {
  namespace net = boost::asio;
  using Result = std::invoke_result_t<Work>;
  auto initiate = [](auto handler, Work call) {
    // The pool thread holds one copy of the waiting task's executor, tracked so that it counts as that
    // executor's work until it is dropped, and no other (no work guard: a guard keeps an untracked copy after
    // its work is released). A strand's copy lets go of the strand's record before its work, so the last thing
    // the pool thread does to the executor's context is to release the work; the context may end right after.
    auto executor = net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
    net::post(net::system_executor(), [handler = std::move(handler), call = std::move(call),
                                       executor = std::move(executor)]() mutable {
      Result result = call();
      net::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
        std::move(handler)(std::move(result));
      });
    });
  };
  co_return co_await net::async_initiate<const net::use_awaitable_t<>&, void(Result)>(initiate, net::use_awaitable,
                                                                                       std::move(work));
}

// As run_blocking, but the wait may be given up: a cancelled wait ends at once with operation_aborted, while the
// call runs on to its end on the pool thread, which then drops the result there (so the result's own clean-up,
// such as stopping what the call started, runs on that thread too). For calls that may wait long on another
// party whose answer is no longer wanted once the caller stops.
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work>> run_blocking_abandonable(Work work) {
  namespace net = boost::asio;
  using Result = std::invoke_result_t<Work>;
  auto ends = OneShot<Result>::make();
  net::post(net::system_executor(), [answer = std::move(ends.first), call = std::move(work)]() mutable {
    answer.send(call());
  });
  auto receiving = ends.second.receive();
  auto result = co_await std::move(receiving);
  // The pool thread always answers: only a call that throws would not, and that ends the process there.
  co_return std::move(*result);
}

// Runs `work` on a thread of its own, kept in `thread`, for work that lasts as long as its owner: the system
// pool's threads are joined when the process exits, and such work may still be running then. Not cancellable
// either. The thread's last act on the waiting task's executor is to resume it, so the join that ends the task
// waits for no more than the thread's own end.
template <class Work>
boost::asio::awaitable<void> run_on_thread(std::jthread& thread, const char* name, Work work) {
  namespace net = boost::asio;
  auto initiate = [&thread, name](auto handler, Work call) {
    auto executor = net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
    thread = std::jthread([handler = std::move(handler), call = std::move(call), executor = std::move(executor),
                           name]() mutable {
      pthread_setname_np(pthread_self(), name);
      call();
      net::post(executor, std::move(handler));
    });
  };
  co_await net::async_initiate<const net::use_awaitable_t<>&, void()>(initiate, net::use_awaitable, std::move(work));
}

}  // namespace varno::async
