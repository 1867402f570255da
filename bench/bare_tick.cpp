#include "bare_tick.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <thread>

#include "cpu_time.h"

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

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
    const double cpu = thread_cpu_seconds();
    ticker.next();
    io.run();
    percent = (thread_cpu_seconds() - cpu) / std::chrono::duration<double>(Clock::now() - start).count() * 100;
  });
  ticking.join();
  return percent;
}

}  // namespace varno::bench
