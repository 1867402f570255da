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

#include "host/helper_pipes.h"
#include "host/screen_share.h"
#include "launch.h"
#include "test_pictures.h"
#include "xcb_owners.h"
#include "xvfb.h"

namespace varno {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int frames_to_take = 150;

// A child process that puts new desktop-like pictures on the screen as fast as the X server takes them.
pid_t start_drawing(const std::string& display) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  auto x = platform::connect_x(display);
  if (!x) _exit(1);
  xcb_connection_t* c = x->connection.get();
  std::vector<Picture> pictures;
  for (unsigned i = 1; i <= 6; ++i) pictures.push_back(platform::test_pictures::desktop_picture(1920, 1080, i));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, x->screen->root, 0, nullptr);
  for (std::size_t n = 0;; ++n) {
    const Picture& p = pictures[n % pictures.size()];
    for (std::uint32_t row = 0; row < p.height; row += 64) {
      const std::uint32_t rows = std::min<std::uint32_t>(64, p.height - row);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x->screen->root, gc, 1920, static_cast<std::uint16_t>(rows), 0,
                    static_cast<std::int16_t>(row), 0, 24, 1920 * rows * 4, p.pixels.data() + std::size_t{row} * 1920 * 4);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
}

class CountingSink : public host::CaptureSink {
 public:
  std::optional<std::uint32_t> requested_display() override { return std::nullopt; }
  bool is_paused() override { return false; }
  bool keyframe_asked() override { return false; }
  bool hold() override { return false; }
  double bit_rate_scale() override { return 1.0; }
  std::optional<host::RefineRequest> take_refine_request() override { return std::nullopt; }
  void on_frame(host::EncodedFrame) override { ++frames; }
  void on_raw_tile(host::RawTile) override {}
  void on_display_shown(std::uint32_t) override {}
  void on_screen_hidden(bool) override {}
  void capture_gave_up() override {}
  std::atomic<int> frames{0};
};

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
}  // namespace varno

BENCHMARK_MAIN();
