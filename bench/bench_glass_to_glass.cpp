// Glass to glass at 1920 × 1080 between two private X displays on this machine: from a change drawn on the
// sharer's display A to the same change on the viewer's display B, read back from B's X server as a person in
// front of B would see it; in the same run, the same for x11vnc serving A to TigerVNC's viewer shown full screen
// on B (vnc_pair.h). This process is the sharer, as in bench_share, loading the core as the program does.
// The viewer is the core's viewer path in a process of its own (share_viewer.h), which puts every picture the
// core publishes on B's screen (screen_painter.h): the program's own window would add its Qt scene graph, but
// joining through it needs its user interface driven, which the journey tests do and a benchmark should not.
// - BM_GlassToGlass: a still desktop on which only a number in the top-left corner changes, every 150 ms (see
//   marked_screen.h); median and 95th percentile over 20 s for each system. Goals: our median at most 40 ms and
//   below the VNC pair's.
// - BM_MovingWindowBytes: a window moving over a still desktop on A (moving_window.h); the bytes per second each
//   system sends to its viewer over 10 s: ours the video as the viewer received it, the VNC pair's what x11vnc
//   sent. Goal: ours below the VNC pair's.
// Each benchmark prints whether its goal holds; none fails the run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "marked_screen.h"
#include "moving_window.h"
#include "screen_watch.h"
#include "share_start.h"
#include "share_viewer.h"
#include "signal_server_process.h"
#include "vnc_pair.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

struct Rig {
  std::string sharer_display, viewer_display;
  DrawLog& log;
  ViewerProcess& viewer;
};
Rig* rig = nullptr;

constexpr auto settle = 2s;

LatencyFigures our_glass_to_glass(std::chrono::milliseconds window) {
  rig->viewer.set_on_screen(true);
  ScreenWatch watch(rig->log, rig->viewer_display);
  if (!watch.wait_showing(30s)) return {};
  std::this_thread::sleep_for(settle);
  return watch.measure(window);
}

LatencyFigures vnc_glass_to_glass(std::chrono::milliseconds window) {
  // Our video pauses while the VNC viewer covers B's screen.
  rig->viewer.set_on_screen(false);
  VncPair vnc(rig->sharer_display, rig->viewer_display);
  ScreenWatch watch(rig->log, rig->viewer_display);
  if (!vnc.started() || !watch.wait_showing(30s)) return {};
  std::this_thread::sleep_for(settle);
  return watch.measure(window);
}

std::string figures(const LatencyFigures& f) {
  char text[160];
  std::snprintf(text, sizeof text, "median %.1f ms, p95 %.1f ms over %d changes", f.median_ms, f.p95_ms, f.samples);
  return text;
}

void BM_GlassToGlass(benchmark::State& state) {
  constexpr auto window = 20s;
  rig->log.scene.store(Scene::number_only);
  rig->log.period_ns.store(std::chrono::nanoseconds(150ms).count());
  rig->log.drawing.store(true);
  LatencyFigures ours, theirs;
  for (auto _ : state) {
    ours = our_glass_to_glass(window);
    theirs = vnc_glass_to_glass(window);
  }
  rig->log.drawing.store(false);
  rig->viewer.set_on_screen(true);
  state.counters["median_ms"] = ours.median_ms;
  state.counters["p95_ms"] = ours.p95_ms;
  state.counters["changes"] = ours.samples;
  state.counters["vnc_median_ms"] = theirs.median_ms;
  state.counters["vnc_p95_ms"] = theirs.p95_ms;
  state.counters["vnc_changes"] = theirs.samples;
  const bool met = ours.samples > 0 && ours.median_ms <= 40 && (theirs.samples == 0 || ours.median_ms < theirs.median_ms);
  std::printf("glass to glass, 1920x1080, a number changing on a still desktop: %s; x11vnc to TigerVNC's viewer: "
              "%s (goal: median at most 40 ms and below the VNC pair's: %s)\n",
              figures(ours).c_str(), theirs.samples ? figures(theirs).c_str() : "did not run", verdict(met));
}

void BM_MovingWindowBytes(benchmark::State& state) {
  constexpr auto window = 10s;
  const pid_t mover = start_moving_window(rig->sharer_display);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    rig->viewer.set_on_screen(true);
    std::this_thread::sleep_for(settle);
    const auto before = rig->viewer.stats();
    auto start = Clock::now();
    std::this_thread::sleep_for(window);
    ours = static_cast<double>(rig->viewer.stats().video_bytes - before.video_bytes) /
           std::chrono::duration<double>(Clock::now() - start).count();

    rig->viewer.set_on_screen(false);
    VncPair vnc(rig->sharer_display, rig->viewer_display);
    if (!vnc.started()) continue;
    std::this_thread::sleep_for(settle);
    const std::uint64_t sent = vnc.server_bytes();
    start = Clock::now();
    std::this_thread::sleep_for(window);
    theirs = static_cast<double>(vnc.server_bytes() - sent) / std::chrono::duration<double>(Clock::now() - start).count();
  }
  ::kill(mover, SIGKILL);
  ::waitpid(mover, nullptr, 0);
  rig->viewer.set_on_screen(true);
  state.counters["bytes_per_s"] = ours;
  state.counters["vnc_bytes_per_s"] = theirs;
  std::printf("a window moving over a still desktop: %.0f bytes per second, x11vnc to TigerVNC's viewer %.0f "
              "(goal below the VNC pair's: %s)\n",
              ours, theirs, verdict(theirs > 0 && ours < theirs));
}

BENCHMARK(BM_GlassToGlass)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingWindowBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto a = platform::test_support::Xvfb::start(1920, 1080);
  auto b = platform::test_support::Xvfb::start(1920, 1080);
  if (!a || !b) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  // The sharer's core captures the desktop of this process's display.
  ::setenv("DISPLAY", a->name().c_str(), 1);
  test::SignalServerProcess server(VARNO_SIGNAL_SERVER_PATH);
  DrawLog& log = make_shared_draw_log();
  const pid_t drawer = start_marked_drawing(a->name(), log);
  {
    ViewerProcess viewer(log, VARNO_BRIDGE_PATH, server.url());
    while_sharing(server.url(), viewer, [&] {
      viewer.paint_to(b->name());
      Rig running{a->name(), b->name(), log, viewer};
      rig = &running;
      benchmark::RunSpecifiedBenchmarks();
      rig = nullptr;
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
