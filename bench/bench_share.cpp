// A whole share through the call layer on loopback: this process is the sharer, a second process the viewer
// (so that the sharer's process time is its own), both loading the core as the program does, against the test
// signalling server, on the direct path. The sharer captures a private 1920 × 1080 Xvfb screen, which a drawing
// process changes with every picture and stamps with the picture's number (see marked_screen.h).
// - BM_ScreenChangeToViewerPicture: from a picture reaching the screen to the viewer publishing it, while a
//   desktop scrolls under the number (every pixel changes with every picture). A new picture comes every 70 ms,
//   a little more than the capture waits between two frames, so that the capture takes each one as soon as it
//   appears: the figure is the capture-to-published time. Goals: median at most 35 ms, p95 at most 60 ms.
// - BM_SharerCpuPerFrameAgainstFfmpeg: the sharer's process time per frame (capture, conversion, encoding,
//   sealing, sending) against `ffmpeg -f x11grab` with libx264 (ultrafast, zerolatency) at the same frame rate
//   on the same screen, taking turns; the share is paused while ffmpeg runs. The screen shows other desktop-like
//   pictures as fast as the X server takes them. Goal: cpu_ratio at most 1.2.
// - BM_StillScreen: once the screen stopped and the viewer's picture is refined, the video bytes per second and
//   the sharer's and the viewer's process time, each as a share of one core. Goals: 0 bytes, the sharer at most
//   0.3 % and the viewer at most 0.5 %.
//   Beside them, x11vnc's process time on the same still screen while one VNC viewer is connected to it, measured
//   right after in the same run, and what a bare 50 ms timer alone costs on this machine: the floor under the
//   sharer's 50 ms pacing tick.
// Each benchmark prints whether its goal holds; none fails the run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "api_client.h"
#include "bare_tick.h"
#include "call_loop.h"
#include "cpu_time.h"
#include "marked_screen.h"
#include "share_start.h"
#include "share_viewer.h"
#include "vnc_server_cpu.h"
#include "signal_server_process.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double frame_rate = 30;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// What every benchmark of the program works on, set up once by main.
struct Share {
  std::string display;
  DrawLog& log;
  ViewerProcess& viewer;
};
Share* share = nullptr;

void BM_ScreenChangeToViewerPicture(benchmark::State& state) {
  share->log.scene.store(Scene::scrolling_desktop);
  share->log.period_ns.store(std::chrono::nanoseconds(70ms).count());
  share->log.drawing.store(true);
  std::this_thread::sleep_for(2s);
  LatencyFigures f;
  double draw_period_ms = 0;
  for (auto _ : state) {
    const auto drawn = share->log.pictures_drawn.load();
    const auto start = Clock::now();
    f = share->viewer.latency(20s);
    draw_period_ms = seconds_since(start) * 1000 / static_cast<double>(share->log.pictures_drawn.load() - drawn);
  }
  state.counters["median_ms"] = f.median_ms;
  state.counters["p95_ms"] = f.p95_ms;
  state.counters["pictures"] = f.samples;
  state.counters["unread"] = f.unread;
  state.counters["draw_period_ms"] = draw_period_ms;
  std::printf("screen change to viewer picture, 1920x1080, direct path: median %.1f ms (goal at most 35: %s), "
              "p95 %.1f ms (goal at most 60: %s), over %d pictures\n",
              f.median_ms, verdict(f.samples > 0 && f.median_ms <= 35), f.p95_ms,
              verdict(f.samples > 0 && f.p95_ms <= 60), f.samples);
}

// ffmpeg's process time for `frames` frames of the screen at the share's frame rate.
double ffmpeg_seconds(const std::string& display, int frames) {
  const std::string rate = std::to_string(static_cast<int>(frame_rate));
  const std::string count = std::to_string(frames);
  const char* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "fatal", "-f", "x11grab", "-framerate", rate.c_str(),
                        "-video_size", "1920x1080", "-i", display.c_str(), "-frames:v", count.c_str(), "-c:v",
                        "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-f", "null", "-", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return 0;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_SharerCpuPerFrameAgainstFfmpeg(benchmark::State& state) {
  constexpr auto window = 6s;
  constexpr int ffmpeg_frames = 180;
  share->log.scene.store(Scene::changing_desktops);
  share->log.period_ns.store(0);
  share->log.drawing.store(true);
  double ours = 0, theirs = 0, our_seconds = 0;
  std::uint64_t our_frames = 0;
  int their_frames = 0;
  for (auto _ : state) {
    // Two turns each, so that neither side always meets the machine in the same state.
    for (int turn = 0; turn < 2; ++turn) {
      const auto before = share->viewer.stats();
      const double cpu = process_cpu_seconds();
      const auto start = Clock::now();
      std::this_thread::sleep_for(window);
      ours += process_cpu_seconds() - cpu;
      our_seconds += seconds_since(start);
      our_frames += share->viewer.stats().video_frames - before.video_frames;

      share->viewer.set_on_screen(false);
      std::this_thread::sleep_for(300ms);
      const double took = ffmpeg_seconds(share->display, ffmpeg_frames);
      share->viewer.set_on_screen(true);
      if (took <= 0) {
        state.SkipWithError("ffmpeg did not run");
        return;
      }
      theirs += took;
      their_frames += ffmpeg_frames;
      std::this_thread::sleep_for(1s);
    }
  }
  const double our_ms = ours / static_cast<double>(our_frames) * 1000;
  const double their_ms = theirs / their_frames * 1000;
  state.counters["cpu_ms_per_frame"] = our_ms;
  state.counters["ffmpeg_cpu_ms_per_frame"] = their_ms;
  state.counters["cpu_ratio"] = our_ms / their_ms;
  state.counters["fps"] = static_cast<double>(our_frames) / our_seconds;
  std::printf("sharer process time per frame %.2f ms, ffmpeg x11grab + libx264 %.2f ms: ratio %.2f "
              "(goal at most 1.2: %s), at %.1f frames per second\n",
              our_ms, their_ms, our_ms / their_ms, verdict(our_ms / their_ms <= 1.2),
              static_cast<double>(our_frames) / our_seconds);
}

void BM_StillScreen(benchmark::State& state) {
  constexpr auto window = 10s;
  share->log.drawing.store(false);
  // Refinement is over once no picture was published for a while.
  if (!share->viewer.wait_quiet(3s, 60s)) {
    state.SkipWithError("the viewer's picture never came to rest");
    return;
  }
  double bytes_per_second = 0, core_share = 0, viewer_core_share = 0;
  std::uint64_t pictures = 0;
  for (auto _ : state) {
    const auto before = share->viewer.stats();
    const double cpu = process_cpu_seconds();
    const double viewer_cpu = process_run_seconds(share->viewer.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(window);
    const double used = process_cpu_seconds() - cpu;
    const double viewer_used = process_run_seconds(share->viewer.pid()) - viewer_cpu;
    const double seconds = seconds_since(start);
    const auto after = share->viewer.stats();
    bytes_per_second = static_cast<double>(after.video_bytes - before.video_bytes) / seconds;
    core_share = used / seconds * 100;
    viewer_core_share = viewer_used / seconds * 100;
    pictures = after.pictures - before.pictures;
  }
  state.counters["video_bytes_per_s"] = bytes_per_second;
  state.counters["cpu_percent_of_core"] = core_share;
  state.counters["viewer_cpu_percent_of_core"] = viewer_core_share;
  state.counters["pictures"] = static_cast<double>(pictures);
  const auto x11vnc = x11vnc_core_percent(share->display, 3s, window);
  state.counters["x11vnc_cpu_percent_of_core"] = x11vnc.value_or(-1);
  char x11vnc_text[96];
  if (x11vnc)
    std::snprintf(x11vnc_text, sizeof x11vnc_text, "%.2f %% of one core", *x11vnc);
  else
    std::snprintf(x11vnc_text, sizeof x11vnc_text, "no figure (%s)", x11vnc.error().c_str());
  const double bare_tick = bare_tick_core_percent(50ms, window);
  state.counters["bare_50ms_timer_cpu_percent_of_core"] = bare_tick;
  std::printf("still screen after refinement: %.0f video bytes per second (goal 0: %s), sharer process time "
              "%.2f %% of one core (goal at most 0.3 %%: %s), viewer process time %.2f %% of one core (goal at most "
              "0.5 %%: %s); x11vnc with one viewer on the same screen: %s; a bare 50 ms timer alone: %.2f %% of one "
              "core\n",
              bytes_per_second, verdict(bytes_per_second == 0), core_share, verdict(core_share <= 0.3),
              viewer_core_share, verdict(viewer_core_share <= 0.5), x11vnc_text, bare_tick);
}

BENCHMARK(BM_ScreenChangeToViewerPicture)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharerCpuPerFrameAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  // Both sides' desktops are the private screen.
  ::setenv("DISPLAY", x->name().c_str(), 1);
  test::SignalServerProcess server(VARNO_SIGNAL_SERVER_PATH);
  DrawLog& log = make_shared_draw_log();
  const pid_t drawer = start_marked_drawing(x->name(), log);
  {
    ViewerProcess viewer(log, VARNO_BRIDGE_PATH, server.url());
    while_sharing(server.url(), viewer, [&] {
      Share running{x->name(), log, viewer};
      share = &running;
      benchmark::RunSpecifiedBenchmarks();
      share = nullptr;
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
