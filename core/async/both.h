#pragma once
// Two operations side by side until both have ended: the work that needs both outcomes, such as reading the next
// piece while the last one is written. A failure of one stops the other, and the failure that came first is
// rethrown. A cancelled wait ends with operation_aborted, as Asio's operations do.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <initializer_list>
#include <utility>

#include "async/race.h"

namespace varno::async {

template <class A, class B>
boost::asio::awaitable<std::pair<RaceValue<A>, RaceValue<B>>> both(boost::asio::awaitable<A> a,
                                                                    boost::asio::awaitable<B> b) {
  namespace net = boost::asio;
  const auto executor = co_await net::this_coro::executor;
  auto group = net::experimental::make_parallel_group(net::co_spawn(executor, detail::valued(std::move(a)), net::deferred),
                                                      net::co_spawn(executor, detail::valued(std::move(b)), net::deferred));
  auto ending = group.async_wait(net::experimental::wait_for_one_error(), net::use_awaitable);
  auto [order, a_failure, a_value, b_failure, b_value] = co_await std::move(ending);
  const bool a_first = order[0] == 0;
  for (const auto& failure : {a_first ? a_failure : b_failure, a_first ? b_failure : a_failure})
    if (failure) std::rethrow_exception(failure);
  co_return std::pair<RaceValue<A>, RaceValue<B>>(std::move(*a_value), std::move(*b_value));
}

}  // namespace varno::async
