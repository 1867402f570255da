// A whole share through the call layer, as in bench_share, over QUIC through the test relay's UDP port, which
// drops a share of the datagrams it forwards (seeded, so runs repeat): 5 %, then 10 %, each in a process of its
// own with a relay and a share of its own. The sharer captures a private 1920 × 1080 Xvfb screen on which a
// desktop scrolls, a new picture every 70 ms.
// - BM_LongestGapUnderLoss: the longest time between two pictures the viewer publishes, in each of ten windows of
//   the same share; the median, the 90th percentile and the worst window. Goals: every window under 1 s at 5 %
//   loss and under 2 s at 10 %. Beside each window it prints the frames the viewer gave up on and the key frames
//   the sharer was asked for, read from the processes' debug log: a given-up frame waits for a key frame.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Each loss, with the longest gap every window must stay under.
struct Loss {
  int percent;
  std::chrono::milliseconds goal;
};
constexpr Loss losses[] = {{5, 1000ms}, {10, 2000ms}};

Loss loss = losses[0];
ViewerProcess* viewer = nullptr;
std::filesystem::path debug_log;

// What the debug log says so far: the viewer's count of frames given up, and the key frames the sharer was asked
// for.
struct LogCounts {
  unsigned gave_up = 0;
  unsigned keyframes_asked = 0;
};

LogCounts read_log() {
  LogCounts counts;
  std::ifstream in(debug_log);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with(" keyframe asked")) ++counts.keyframes_asked;
    if (const auto at = line.find(" gave_up "); at != std::string::npos)
      counts.gave_up = static_cast<unsigned>(std::strtoul(line.c_str() + at + 9, nullptr, 10));
  }
  return counts;
}

struct Window {
  double gap_ms = 0;
  unsigned gave_up = 0;
  unsigned keyframes_asked = 0;
};

void BM_LongestGapUnderLoss(benchmark::State& state) {
  constexpr auto window = 15s;
  constexpr int windows = 10;
  std::vector<Window> seen;
  const auto before = viewer->stats();
  for (auto _ : state) {
    for (int i = 0; i < windows; ++i) {
      const LogCounts start = read_log();
      viewer->start_gaps();
      std::this_thread::sleep_for(window);
      const double gap = static_cast<double>(viewer->longest_gap().count());
      const LogCounts end = read_log();
      seen.push_back({gap, end.gave_up - start.gave_up, end.keyframes_asked - start.keyframes_asked});
    }
  }
  // Frames that reached the viewer over all windows, to tell a stalled stream from slow pictures.
  const auto frames = viewer->stats().video_frames - before.video_frames;
  std::ranges::sort(seen, {}, &Window::gap_ms);
  // Nearest rank: the median of ten windows is the sixth, the 90th percentile the ninth.
  const auto rank = [&](double p) { return seen[static_cast<std::size_t>(std::ceil(p * seen.size())) - 1].gap_ms; };
  const double median = rank(0.5), p90 = rank(0.9), worst = seen.back().gap_ms;
  const auto goal = static_cast<double>(loss.goal.count());
  const auto met = std::ranges::count_if(seen, [&](const Window& w) { return w.gap_ms < goal; });
  std::string worst_without = "no such window";
  for (const Window& w : seen)
    if (w.gave_up == 0) worst_without = std::to_string(static_cast<long long>(w.gap_ms)) + " ms";
  state.counters["loss_percent"] = loss.percent;
  state.counters["median_longest_gap_ms"] = median;
  state.counters["p90_longest_gap_ms"] = p90;
  state.counters["worst_longest_gap_ms"] = worst;
  state.counters["frames_received"] = static_cast<double>(frames);
  std::string each;
  for (const Window& w : seen) {
    char text[96];
    std::snprintf(text, sizeof text, " %.0f (%u given up, %u key frames asked)", w.gap_ms, w.gave_up,
                  w.keyframes_asked);
    each += text;
  }
  std::printf("longest gap between the viewer's pictures with %d %% of datagrams lost, over %zu windows of %lld s:"
              " median %.0f ms, 90th percentile %.0f ms, worst %.0f ms; under %.0f ms in %td of %zu windows (goal:"
              " all: %s); %llu frames received\n"
              "  each window, sorted, with the frames the viewer gave up on and the key frames asked for:%s ms\n"
              "  worst window in which no frame was given up: %s\n",
              loss.percent, seen.size(), static_cast<long long>(window.count()), median, p90, worst, goal, met,
              seen.size(), met == static_cast<std::ptrdiff_t>(seen.size()) ? "met" : "MISSED",
              static_cast<unsigned long long>(frames), each.c_str(), worst_without.c_str());
}

BENCHMARK(BM_LongestGapUnderLoss)->Iterations(1)->Unit(benchmark::kMillisecond);

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("== %d %% of datagrams lost\n", loss.percent);
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", x->name().c_str(), 1);
  // Both processes of the share write their debug lines here; the benchmark reads the viewer's repair counts.
  debug_log = std::filesystem::temp_directory_path() / ("varno-bench-loss-" + std::to_string(::getpid()) + ".log");
  ::setenv("VARNO_DEBUG_LOG", debug_log.c_str(), 1);
  test::SignalServerProcess server(VARNO_SIGNAL_SERVER_PATH,
                                   {"--relay-udp-only", "--relay-loss", std::to_string(loss.percent)});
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
  std::filesystem::remove(debug_log);
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace varno::bench

// Each loss runs in a child of its own, forked while this process has one thread only: a share loads the core
// into the process, and the viewer process is forked from it.
int main(int argc, char** argv) {
  int status = 0;
  for (const varno::bench::Loss& each : varno::bench::losses) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      varno::bench::loss = each;
      int code = 1;
      try {
        code = varno::bench::run(argc, argv);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
      std::fflush(stdout);
      ::_exit(code);
    }
    int ended = 0;
    if (::waitpid(child, &ended, 0) != child || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0) status = 1;
  }
  return status;
}
