// Capture + NV12 + H.264 of a changing 1920 × 1080 screen on a private Xvfb, next to ffmpeg's x11grab with
// libx264 (ultrafast, zerolatency) on the same screen for the same number of frames. Both run as fast as they
// can; a separate drawing process keeps the screen changing. cpu_ratio is our CPU seconds per frame divided by
// ffmpeg's (goal: at most 1.2); fps_ratio is our frame rate divided by ffmpeg's (goal: at least 1).
// BM_StillScreenCapture: the capture's process time on a still screen over 20 s, sleeping until something
// happens, against the same capture woken every 16 ms as it used to look at the screen, in the same run;
// still_ratio is the first over the second.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "changing_screen.h"
#include "host/screen_share.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int frames_to_take = 300;

double cpu_seconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Run {
  double seconds = 0;
  double cpu = 0;
};

Run run_ours(const std::string& display) {
  auto sink = std::make_shared<CountingSink>();
  host::CaptureSetup setup;
  setup.desktop = platform::x11_desktop(display);
  setup.sink = sink;
  setup.status = std::make_shared<host::CaptureStatus>();
  setup.timings.encode_interval = std::chrono::milliseconds(0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto t0 = Clock::now();
  auto share = host::ScreenShare::start(std::move(setup));
  if (!share) return {};
  while (sink->frames.load() < frames_to_take) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto t1 = Clock::now();
  share->stop();
  getrusage(RUSAGE_SELF, &after);
  return {std::chrono::duration<double>(t1 - t0).count(), cpu_seconds(after) - cpu_seconds(before)};
}

Run run_ffmpeg(const std::string& display) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string frames = std::to_string(frames_to_take);
    execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate", "240",
           "-video_size", "1920x1080", "-i", display.c_str(), "-frames:v", frames.c_str(), "-c:v", "libx264",
           "-preset", "ultrafast", "-tune", "zerolatency", "-f", "null", "-", nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {std::chrono::duration<double>(Clock::now() - t0).count(), cpu_seconds(usage)};
}

void BM_CaptureEncode1080p(benchmark::State& state) {
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const pid_t drawer = start_drawing(x->name());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Two rounds each, taking turns, so that neither side always meets the machine in the same state.
  Run ours, theirs;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      const Run a = run_ours(x->name()), b = run_ffmpeg(x->name());
      ours.seconds += a.seconds;
      ours.cpu += a.cpu;
      theirs.seconds += b.seconds;
      theirs.cpu += b.cpu;
    }
  }
  kill(drawer, SIGKILL);
  waitpid(drawer, nullptr, 0);
  const double frames = 2.0 * frames_to_take;
  const double our_fps = frames / ours.seconds, their_fps = frames / theirs.seconds;
  const double our_cpu = ours.cpu / frames, their_cpu = theirs.cpu / frames;
  state.counters["fps"] = our_fps;
  state.counters["cpu_ms_per_frame"] = our_cpu * 1000;
  state.counters["ffmpeg_fps"] = their_fps;
  state.counters["ffmpeg_cpu_ms_per_frame"] = their_cpu * 1000;
  state.counters["cpu_ratio"] = our_cpu / their_cpu;
  state.counters["fps_ratio"] = our_fps / their_fps;
}
BENCHMARK(BM_CaptureEncode1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capture's process time on the still screen over `window`, as a share of one core; with `look_every`, a
// thread wakes the capture that often.
double still_core_percent(const std::string& display, std::chrono::seconds window,
                          std::optional<std::chrono::milliseconds> look_every) {
  auto sink = std::make_shared<CountingSink>();
  host::CaptureSetup setup;
  setup.desktop = platform::x11_desktop(display);
  setup.sink = sink;
  setup.status = std::make_shared<host::CaptureStatus>();
  auto share = host::ScreenShare::start(std::move(setup));
  if (!share) return -1;
  // The first picture and its encoder are set up before the count starts.
  while (sink->frames.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::atomic<bool> stop{false};
  std::thread looker;
  if (look_every)
    looker = std::thread([&] {
      for (auto next = Clock::now(); !stop.load(); next += *look_every) {
        std::this_thread::sleep_until(next);
        sink->wishes_wake().signal();
      }
    });
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(window);
  getrusage(RUSAGE_SELF, &after);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  stop.store(true);
  if (looker.joinable()) looker.join();
  share->stop();
  return (cpu_seconds(after) - cpu_seconds(before)) / seconds * 100;
}

void BM_StillScreenCapture(benchmark::State& state) {
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  constexpr auto window = std::chrono::seconds(20);
  double asleep = 0, looking = 0;
  for (auto _ : state) {
    asleep = still_core_percent(x->name(), window, std::nullopt);
    looking = still_core_percent(x->name(), window, std::chrono::milliseconds(16));
  }
  state.counters["cpu_percent_of_core"] = asleep;
  state.counters["looking_every_16ms_cpu_percent_of_core"] = looking;
  state.counters["still_ratio"] = asleep / looking;
  std::printf("capture of a still screen: %.3f %% of one core, woken every 16 ms as it used to be %.3f %%: "
              "ratio %.2f\n",
              asleep, looking, asleep / looking);
}
BENCHMARK(BM_StillScreenCapture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varno::bench

BENCHMARK_MAIN();
