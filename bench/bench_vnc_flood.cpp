// A VNC session at real screen sizes whose server floods it with small updates: how long a typed key takes to
// reach the server meanwhile, and how many pictures of the whole screen the session hands on per second. The
// server plays the RFB start and then writes empty updates without pause on a thread of its own; the session
// runs on a two-thread runtime as in the program. A session that copied the whole screen for each update would
// let no key through at 1920 × 1080.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/vnc/start_vnc.h"
#include "rfb_server_start.h"
#include "scripted_peer.h"

namespace varno::vnc {
namespace {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

// One update of a CopyRect over the whole screen: the first picture is complete at once.
wire::Bytes whole_screen(std::uint16_t width, std::uint16_t height) {
  wire::Bytes out{0, 0, 0, 1};
  for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{0}, width, height}) wire::append_be(out, v);
  wire::append_be(out, std::uint32_t{1});
  out.insert(out.end(), {0, 0, 0, 0});
  return out;
}

// Reads client messages up to the next key press; false when the link ended or nothing came for 30 s.
bool read_until_key_press(test::ScriptedPeer& server) {
  for (;;) {
    const auto type = server.read(1);
    if (!type) return false;
    if ((*type)[0] == 3) {
      if (!server.read(9)) return false;
      continue;
    }
    if ((*type)[0] != 4) return false;
    const auto rest = server.read(7);
    if (!rest) return false;
    if ((*rest)[0] == 1) return true;
  }
}

void KeyWhileTheServerFloods(benchmark::State& state) {
  const auto width = static_cast<std::uint16_t>(state.range(0));
  const auto height = static_cast<std::uint16_t>(state.range(1));
  net::thread_pool runtime(2);
  video::PictureStore pictures;
  test::ScriptedPeer server;
  VncServices services;
  services.pictures = &pictures;
  auto started = net::co_spawn(runtime, start_vnc({"127.0.0.1", server.port(), {}, {}, false}, services),
                               net::use_future);
  if (!test::serve_rfb_start(server, width, height, "flood")) return state.SkipWithError("no RFB start");
  auto handle = started.get();
  if (!handle || !server.read(20) || !server.write(whole_screen(width, height)))
    return state.SkipWithError("no session");

  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> updates_sent{0};
  std::thread flooding([&] {
    const wire::Bytes burst(16'384 * 4, 0);  // empty updates of 4 bytes each
    while (!stop.load() && server.write(burst)) updates_sent += burst.size() / 4;
  });

  const auto began = Clock::now();
  const auto shown_before = (*handle)->updates_shown();
  for (auto _ : state) {
    const auto sent = Clock::now();
    (*handle)->send_text("k");
    if (!read_until_key_press(server)) {
      state.SkipWithError("the key did not come");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  state.counters["pictures_per_s"] = static_cast<double>((*handle)->updates_shown() - shown_before) / seconds;
  state.counters["updates_sent_per_s"] = static_cast<double>(updates_sent.load()) / seconds;

  stop.store(true);
  server.hang_up();
  flooding.join();
  (*handle)->stop();
  handle->reset();
  runtime.join();
}

BENCHMARK(KeyWhileTheServerFloods)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
}  // namespace varno::vnc

BENCHMARK_MAIN();
