#include "bare_tick.h"

#include <time.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <thread>

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Ticker {
  boost::asio::steady_timer timer;
  Clock::time_point end;
  std::chrono::milliseconds period;

  void next() {
    timer.expires_at(timer.expiry() + period);
    if (timer.expiry() > end) return;
    timer.async_wait([this](boost::system::error_code) { next(); });
  }
};

}  // namespace

double bare_tick_core_percent(std::chrono::milliseconds period, std::chrono::seconds window) {
  double percent = 0;
  std::thread ticking([&] {
    boost::asio::io_context io;
    const auto start = Clock::now();
    Ticker ticker{boost::asio::steady_timer(io, start), start + window, period};
    const double cpu = thread_seconds();
    ticker.next();
    io.run();
    percent = (thread_seconds() - cpu) / std::chrono::duration<double>(Clock::now() - start).count() * 100;
  });
  ticking.join();
  return percent;
}

}  // namespace varno::bench
