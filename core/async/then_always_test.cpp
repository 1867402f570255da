#include "async/then_always.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "async/wake.h"

namespace varno::async {
namespace {

namespace net = boost::asio;

struct Broken : std::runtime_error {
  Broken() : std::runtime_error("broken") {}
};

enum class End { released, cancelled };

// A task that waits until it is released or cancelled, then ends as the case says.
struct Ending {
  const char* name;
  End end;
  std::function<net::awaitable<int>(std::shared_ptr<Wake>)> work;
  const char* outcome;       // of the task that gives a value
  const char* void_outcome;  // of the same task with its value dropped
};

net::awaitable<void> value_dropped(net::awaitable<int> work) { (void)co_await std::move(work); }

template <class T>
std::string outcome_of(std::future<T>& ended) {
  try {
    if constexpr (std::is_void_v<T>) {
      ended.get();
      return "ended";
    } else {
      return "value " + std::to_string(ended.get());
    }
  } catch (const Broken& e) {
    return std::string("Broken: ") + e.what();
  } catch (const boost::system::system_error& e) {
    return e.code() == net::error::operation_aborted ? "aborted" : e.what();
  }
}

template <class T>
void run_case(const Ending& c, std::function<net::awaitable<T>(net::awaitable<int>)> shaped, const char* outcome) {
  net::io_context io;
  auto release = std::make_shared<Wake>();
  int cleanups = 0;
  auto guarded = then_always(shaped(c.work(release)), [&cleanups]() noexcept { ++cleanups; });
  net::cancellation_signal stop;
  auto ended = net::co_spawn(io, std::move(guarded), net::bind_cancellation_slot(stop.slot(), net::use_future));
  io.poll();
  EXPECT_EQ(cleanups, 0) << "the clean-up waits for the task's end";
  if (c.end == End::released) {
    release->notify_one();
  } else {
    stop.emit(net::cancellation_type::terminal);
  }
  io.restart();
  io.run();
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(outcome_of(ended), outcome);
}

net::awaitable<int> seven_once_released(std::shared_ptr<Wake> release) {
  auto woken = release->wait();
  co_await std::move(woken);
  co_return 7;
}

net::awaitable<int> broken_once_released(std::shared_ptr<Wake> release) {
  auto woken = release->wait();
  co_await std::move(woken);
  throw Broken();
}

const Ending endings[] = {
    {"a value", End::released, seven_once_released, "value 7", "ended"},
    {"an exception", End::released, broken_once_released, "Broken: broken", "Broken: broken"},
    {"a cancellation", End::cancelled, seven_once_released, "aborted", "aborted"},
};

TEST(ThenAlways, TheCleanUpRunsOnceHoweverTheTaskEndsAndTheOutcomeGoesOn) {
  for (const auto& c : endings) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("giving a value");
      run_case<int>(c, [](net::awaitable<int> work) { return work; }, c.outcome);
    }
    {
      SCOPED_TRACE("giving nothing");
      run_case<void>(c, value_dropped, c.void_outcome);
    }
  }
}

}  // namespace
}  // namespace varno::async
