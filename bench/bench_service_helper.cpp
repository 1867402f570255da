// Frames of a changing 1920 × 1080 screen on a private Xvfb: through the capture helper (the service program in
// helper mode, read by the core's helper connection over its frames socket) next to the same capture-and-encode
// loop in this process with the same settings, on the same display in the same run. fps_ratio is the helper's
// frame rate divided by the in-process one (goal: at least 0.9).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "changing_screen.h"
#include "daemon/launch.h"
#include "host/helper_pipes.h"
#include "host/screen_share.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int frames_to_take = 150;

// Seconds from the first frame to the frames_to_take-th, so that start-up is not counted on either side.
double time_frames(CountingSink& sink) {
  while (sink.frames.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto t0 = Clock::now();
  while (sink.frames.load() < frames_to_take + 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double run_in_process(const std::string& display) {
  auto sink = std::make_shared<CountingSink>();
  host::CaptureSetup setup;
  setup.desktop = platform::x11_desktop(display);
  setup.sink = sink;
  setup.status = std::make_shared<host::CaptureStatus>();
  auto share = host::ScreenShare::start(std::move(setup));
  if (!share) return 0;
  const double seconds = time_frames(*sink);
  share->stop();
  return seconds;
}

double run_through_helper(const std::string& display, const std::string& runtime) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  auto helper = service::launch(service::Launch{
      .program = VARNO_SERVICE_PROGRAM,
      .arguments = {"--helper", token},
      .environment = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin"},
      .folder = "/",
      .as = {::getuid(), ::getgid(), {}}});
  if (!helper) return 0;
  platform::PipePlaces places;
  places.helper_folder = runtime + "/varno";
  places.helper_uid = ::getuid();
  auto sink = std::make_shared<CountingSink>();
  auto connection = host::HelperConnection::connect(token, places, sink);
  if (!connection) return 0;
  const double seconds = time_frames(*sink);
  (*connection)->stop();
  (void)helper->wait_for(std::chrono::seconds(30));
  return seconds;
}

void BM_FramesThroughTheHelper1080p(benchmark::State& state) {
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  char pattern[] = "/tmp/varno-bench-XXXXXX";
  const std::string runtime = mkdtemp(pattern);
  const pid_t drawer = start_drawing(x->name());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Two rounds each, taking turns, so that neither side always meets the machine in the same state.
  double in_process = 0, through_helper = 0;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      in_process += run_in_process(x->name());
      through_helper += run_through_helper(x->name(), runtime);
    }
  }
  kill(drawer, SIGKILL);
  waitpid(drawer, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  if (in_process <= 0 || through_helper <= 0) {
    state.SkipWithError("a capture did not run");
    return;
  }
  const double frames = 2.0 * frames_to_take;
  state.counters["in_process_fps"] = frames / in_process;
  state.counters["helper_fps"] = frames / through_helper;
  state.counters["fps_ratio"] = in_process / through_helper;
}
BENCHMARK(BM_FramesThroughTheHelper1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varno::bench

BENCHMARK_MAIN();
