// A whole share through the call layer, as in bench_share, over QUIC through the test relay's UDP port, which
// drops 5 % of the datagrams it forwards (seeded, so runs repeat). The sharer captures a private 1920 × 1080
// Xvfb screen on which a desktop scrolls, a new picture every 70 ms.
// - BM_LongestGapUnderLoss: the longest time between two pictures the viewer publishes, over several windows of
//   the same share; the median and the worst window. Goal: both under 1 s.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "marked_screen.h"
#include "share_start.h"
#include "share_viewer.h"
#include "signal_server_process.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using namespace std::chrono_literals;

constexpr int loss_percent = 5;

ViewerProcess* viewer = nullptr;

void BM_LongestGapUnderLoss(benchmark::State& state) {
  constexpr auto window = 15s;
  constexpr int windows = 5;
  std::vector<double> gaps_ms;
  const auto before = viewer->stats();
  for (auto _ : state) {
    for (int i = 0; i < windows; ++i) {
      viewer->start_gaps();
      std::this_thread::sleep_for(window);
      gaps_ms.push_back(static_cast<double>(viewer->longest_gap().count()));
    }
  }
  // Frames that reached the viewer over all windows, to tell a stalled stream from slow pictures.
  const auto frames = viewer->stats().video_frames - before.video_frames;
  std::ranges::sort(gaps_ms);
  const double median = gaps_ms[gaps_ms.size() / 2], worst = gaps_ms.back();
  state.counters["median_longest_gap_ms"] = median;
  state.counters["worst_longest_gap_ms"] = worst;
  state.counters["frames_received"] = static_cast<double>(frames);
  std::string each;
  for (double g : gaps_ms) each += " " + std::to_string(static_cast<int>(g));
  std::printf("longest gap between the viewer's pictures with %d %% of datagrams lost, over %d windows of %lld s:"
              " median %.0f ms, worst %.0f ms (goal under 1000: %s); each, sorted:%s ms; %llu frames received\n",
              loss_percent, windows, static_cast<long long>(window.count()), median, worst,
              worst < 1000 ? "met" : "MISSED", each.c_str(), static_cast<unsigned long long>(frames));
}

BENCHMARK(BM_LongestGapUnderLoss)->Iterations(1)->Unit(benchmark::kMillisecond);

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", x->name().c_str(), 1);
  test::SignalServerProcess server(VARNO_SIGNAL_SERVER_PATH,
                                   {"--relay-udp-only", "--relay-loss", std::to_string(loss_percent)});
  DrawLog& log = make_shared_draw_log();
  log.scene.store(Scene::scrolling_desktop);
  log.period_ns.store(std::chrono::nanoseconds(70ms).count());
  const pid_t drawer = start_marked_drawing(x->name(), log);
  {
    ViewerProcess watching(log, VARNO_BRIDGE_PATH, server.url());
    while_sharing(server.url(), watching, [&] {
      log.drawing.store(true);
      std::this_thread::sleep_for(2s);
      viewer = &watching;
      benchmark::RunSpecifiedBenchmarks();
      viewer = nullptr;
    });
  }
  ::kill(drawer, SIGKILL);
  ::waitpid(drawer, nullptr, 0);
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace varno::bench

int main(int argc, char** argv) {
  try {
    return varno::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
