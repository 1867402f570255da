#pragma once
// A task of the kit's tests that waits until it is stopped and counts its stop before it ends as a stopped wait
// does.
#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <memory>

#include "async/wake.h"

namespace varno::test {

template <class Count>
boost::asio::awaitable<void> wait_until_stopped(std::shared_ptr<Count> stopped) {
  async::Wake never;
  auto woken = never.wait();
  try {
    co_await std::move(woken);
  } catch (const boost::system::system_error&) {
    ++*stopped;
    throw;
  }
}

}  // namespace varno::test
