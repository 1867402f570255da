// A running share end to end: a sharer and a viewer let in through the test signalling server over a real media
// path on loopback, the sharer capturing its own Xvfb screen and the viewer decoding into the picture store, on a
// runtime of several threads.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <future>
#include <thread>

#include "api/media/viewer_media.h"

#include "api/media/sharer_media.h"
#include "api/media/viewer_video.h"
#include "host/testing/pipe_test_server.h"
#include "session/access/testing/session_flow_test_support.h"
#include "session/running/testing/idle_notices.h"
#include "video/picture_store.h"
#include "xvfb.h"

namespace varno::media_api {
namespace {

namespace net = boost::asio;
namespace st = session::test;
using namespace std::chrono_literals;
using platform::test_support::Xvfb;

// The screen as the X server holds it (BGRA).
std::optional<media::Picture> screen_of(const std::string& display) {
  auto desktop = platform::x11_desktop(display);
  auto duplicator = desktop->open_duplicator(std::nullopt);
  if (!duplicator) return std::nullopt;
  for (int i = 0; i < 100 && (*duplicator)->picture().width == 0; ++i)
    if (!(*duplicator)->next_frame(100ms, async::ThreadWake())) return std::nullopt;
  return (*duplicator)->picture();
}

// Peak signal to noise of the viewer's RGBA picture against the screen's BGRA, over the colour channels; infinity
// when equal, 0 when the sizes differ.
double psnr(const media::Picture& rgba, const media::Picture& bgra) {
  if (rgba.width != bgra.width || rgba.height != bgra.height || rgba.pixels.size() != bgra.pixels.size()) return 0;
  double sum = 0;
  for (std::size_t at = 0; at < rgba.pixels.size(); at += 4)
    for (int c = 0; c < 3; ++c) {
      const double d = double(rgba.pixels[at + c]) - double(bgra.pixels[at + 2 - c]);
      sum += d * d;
    }
  if (sum == 0) return INFINITY;
  const double mse = sum / (rgba.pixels.size() / 4 * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// The test's runtime: three threads, each side's work on strands as the core runs it.
class Runtime {
 public:
  Runtime() {
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io.run(); });
  }
  ~Runtime() {
    work_.reset();
    io.stop();
    for (auto& thread : threads_) thread.join();
  }

  // Runs the scenario on a strand; fails the test when it throws or does not end within the limit, which only
  // ends a wait for what never comes.
  void run(net::awaitable<void> scenario) {
    auto done = net::co_spawn(net::make_strand(io), st::then_settle(std::move(scenario)), net::use_future);
    ASSERT_EQ(done.wait_for(180s), std::future_status::ready) << "the scenario did not end";
    done.get();
  }

  net::io_context io;

 private:
  net::executor_work_guard<net::io_context::executor_type> work_ = net::make_work_guard(io);
  std::vector<std::thread> threads_;
};

// Every picture the store publishes, with when it came.
struct Published {
  static void heard(void* self) {
    auto* published = static_cast<Published*>(self);
    std::lock_guard guard(published->lock);
    published->at.push_back(std::chrono::steady_clock::now());
  }
  std::mutex lock;
  std::vector<std::chrono::steady_clock::time_point> at;
};

// One side each, started: the sharer's media with its capture, the viewer's video, and both sessions' waits,
// which apply the control messages of the peer.
struct Running {
  std::shared_ptr<st::Parties> parties;
  SharerNotices notices{std::make_shared<async::Wake>(), std::make_shared<async::Wake>()};
  std::shared_ptr<ViewerMedia> media = std::make_shared<ViewerMedia>();
  std::unique_ptr<async::TaskGroup> sharer_tasks;
  std::unique_ptr<async::TaskGroup> viewer_tasks;
  session::NoticeWakes<session::SharerEndNotice> sharer_wakes = st::idle_sharer_end_notices();
  std::shared_ptr<async::Wake> viewer_wake = std::make_shared<async::Wake>();
  std::shared_ptr<std::optional<session::WaitOutcome<session::EndCode, session::SharerEndNotice>>> sharer_ended;
  std::shared_ptr<std::optional<session::WaitOutcome<session::EndCode, session::ViewerEndNotice>>> viewer_ended;
};

net::awaitable<std::shared_ptr<Running>> start_running(fixture::SignalServer& server,
                                                       const video::CaptureEnvironment& environment) {
  const auto executor = co_await net::this_coro::executor;
  auto r = std::make_shared<Running>();
  r->parties = std::make_shared<st::Parties>(
      co_await st::let_in(server, st::Road{.control = false, .clipboard = false}, st::quick_settings()));
  r->sharer_tasks = std::make_unique<async::TaskGroup>(executor);
  r->viewer_tasks = std::make_unique<async::TaskGroup>(executor);
  auto started = co_await start_sharer_media(r->parties->sharer, false, r->notices, *r->sharer_tasks, environment,
                                            r.get(), std::make_shared<async::Wake>());
  EXPECT_TRUE(started);
  auto& viewer = r->parties->viewer;
  start_viewer_media(viewer.renew_video_idle_queue(), viewer.sharer_protocol_minor, r->media,
                     *r->viewer_tasks);
  // The viewer's first-picture report is what ends the sharer's first-frame wait.
  const auto first = co_await r->parties->sharer.wait_for_first_frame(st::idle_first_frame_notices());
  const auto* reported = std::get_if<0>(&first);
  EXPECT_TRUE(reported && reported->has_value()) << "no first-picture report";
  EXPECT_TRUE(co_await st::eventually(
      [&] { return server.received_of(rendezvous::v1::Envelope::kReportFirstFrame).size() == 1; }));
  r->sharer_ended = st::start(executor, r->parties->sharer.wait_until_ended(r->sharer_wakes));
  r->viewer_ended = st::start(executor, r->parties->viewer.wait_until_ended(r->viewer_wake));
  co_return r;
}

// The sharer stops: its capture first, then its session; the viewer sees the Close, and every media task ends
// by itself.
net::awaitable<void> stop_running(std::shared_ptr<Running> r) {
  stop_sharer_capture(r.get());
  r->sharer_wakes[0].wake->notify_all();
  (void)co_await st::finish(r->sharer_ended);
  EXPECT_TRUE(co_await session::SharerSession::end(std::move(r->parties->sharer), 0));
  EXPECT_EQ(co_await st::finish(r->viewer_ended), (session::WaitOutcome<session::EndCode, session::ViewerEndNotice>(session::EndCode{0})));
  (void)co_await session::ViewerSession::end(std::move(r->parties->viewer), 0);
  r->parties.reset();
  auto ended = r->notices.video_sender_ended->wait();
  co_await std::move(ended);
  EXPECT_TRUE(co_await st::eventually([&] { return r->sharer_tasks->running() == 0; })) << "sharer tasks left";
  EXPECT_TRUE(co_await st::eventually([&] { return r->viewer_tasks->running() == 0; })) << "viewer tasks left";
}

class RunningShare : public testing::Test {
 protected:
  void SetUp() override {
    video::set_picture_size_on_screen(0, 0);
    video::clear_pictures();
    ASSERT_TRUE(x) << "no Xvfb";
    ASSERT_TRUE(x->show_flat_desktop());
    environment = video::CaptureEnvironment{.desktop = platform::x11_desktop(x->name()),
                                            .status = std::make_shared<host::CaptureStatus>(),
                                            .places = platform::default_pipe_places()};
  }

  // The viewer's picture reaches the screen's (PSNR 35 dB or more), then equals it after refinement.
  net::awaitable<void> pictures_match() {
    const auto screen = screen_of(x->name());
    if (!screen) {
      ADD_FAILURE() << "no screen";
      co_return;
    }
    double first = 0;
    EXPECT_TRUE(co_await st::eventually([&] {
      auto shown = video::picture_copy();
      return shown && (first = psnr(*shown, *screen)) > 0;
    })) << "no picture";
    EXPECT_GE(first, 35.0);
    EXPECT_TRUE(co_await st::eventually([&] {
      auto shown = video::picture_copy();
      return shown && std::isinf(psnr(*shown, *screen));
    })) << "refinement did not reach the screen's pixels";
  }

  std::optional<Xvfb> x = Xvfb::start(640, 480);
  video::CaptureEnvironment environment;
  Runtime runtime;
};

struct Path {
  const char* name;
  st::Forced forced;
};

class RunningShareOnPath : public RunningShare, public testing::WithParamInterface<Path> {};

TEST_P(RunningShareOnPath, PicturesReachTheViewerAndRefineToTheScreen) {
  fixture::SignalServer server(runtime.io.get_executor(), st::relay_forced(GetParam().forced));
  runtime.run([&]() -> net::awaitable<void> {
    auto r = co_await start_running(server, environment);
    co_await pictures_match();
    EXPECT_GT(r->media->counters->frames.load(), 0u);
    EXPECT_GT(r->media->counters->bytes.load(), 0u);
    EXPECT_EQ(r->media->picture->last_width.load(), 640u);
    co_await stop_running(r);
  }());
}

INSTANTIATE_TEST_SUITE_P(Paths, RunningShareOnPath,
                         testing::Values(Path{"direct", {}},
                                         Path{"relay_udp", {.refused_links = true, .no_candidates = true}},
                                         Path{"relay_websocket", {.no_forwarding = true, .no_candidates = true}}),
                         [](const testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// The service takes the request for a capture helper and never answers. The capture's start waits for it on the
// blocking pool, not on the runtime's threads, and the share's stop ends that wait while the service is still
// silent; the capture that opens once the service gives up is let go.
TEST_F(RunningShare, AStopEndsACaptureStartThatWaitsForASilentService) {
  fixture::SignalServer server(runtime.io.get_executor(), st::relay_forced({}));
  host::test_support::TempFolder folder;
  environment.places = platform::PipePlaces{.service_socket = folder.path() + "/service",
                                            .helper_folder = folder.path(),
                                            .service_uid = ::getuid(),
                                            .helper_uid = ::getuid()};
  host::test_support::Listener service(environment.places.service_socket);
  auto silent = std::async(std::launch::async, [&] { return service.accept(); });
  runtime.run([&]() -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    auto parties = co_await st::let_in(server, st::Road{.control = true, .clipboard = false}, st::quick_settings());
    async::TaskGroup tasks(executor);
    auto stop = std::make_shared<async::Wake>();
    const SharerNotices notices{std::make_shared<async::Wake>(), std::make_shared<async::Wake>()};
    auto started = st::start(executor, start_sharer_media(parties.sharer, true, notices, tasks, environment,
                                                           &parties, stop));
    EXPECT_TRUE(co_await st::eventually(
        [&] { return silent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the service was never asked";
    // Other work of the runtime goes on meanwhile: this very task is resumed while the capture waits.
    EXPECT_FALSE(started->has_value());
    stop->notify_one();
    const auto outcome = co_await st::finish(started);
    EXPECT_TRUE(!outcome && std::holds_alternative<StoppedWhileStarting>(outcome.error()));
    EXPECT_TRUE(video::capture_slot().helper_absent());
    EXPECT_EQ(tasks.running(), 0u) << "nothing was started for the stopped share";
    (void)co_await session::SharerSession::end(std::move(parties.sharer), 0);
    (void)co_await session::ViewerSession::end(std::move(parties.viewer), 0);
  }());
  // The service lets go; one that was never asked is asked now, so that its wait ends.
  if (silent.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    (void)platform::open_service_pipe(environment.places);
  silent.get().shut_down();
}

// 5 % of the relay's datagrams are lost while the screen keeps changing: every change reaches the viewer, each
// as soon as the pictures bring it, so the screen changes as fast as the video follows on any machine. The longest
// gap between pictures is recorded; a bound on it belongs to a benchmark, not to a test on a busy machine.
TEST_F(RunningShare, VideoKeepsFlowingUnderDatagramLoss) {
  fixture::SignalServer server(runtime.io.get_executor(),
                               st::relay_forced({.refused_links = true, .no_candidates = true}));
  Published published;
  video::pictures().set_listener(&Published::heard, &published);
  runtime.run([&]() -> net::awaitable<void> {
    auto r = co_await start_running(server, environment);
    server.relay_udp()->set_loss_percent(5);
    const auto frames_before = r->media->counters->frames.load();
    const auto from = std::chrono::steady_clock::now();
    constexpr int changes = 12;
    for (int i = 0; i < changes; ++i) {
      const std::array<int, 3> colour = i % 2 ? std::array{0x20, 0x40, 0x80} : std::array{0x80, 0x60, 0x20};
      EXPECT_EQ(x->run({"xsetroot", "-solid", i % 2 ? "#204080" : "#806020"}), 0);
      // Within the video's loss of precision.
      EXPECT_TRUE(co_await st::eventually([&] {
        auto shown = video::picture_copy();
        auto near = [&](int at) { return std::abs(int(shown->pixels[at]) - colour[at]) <= 8; };
        return shown && shown->pixels.size() >= 4 && near(0) && near(1) && near(2);
      })) << "change " << i << " never reached the viewer";
    }
    // A change may also come as refinement blocks instead of a frame of video; the video must have come too.
    EXPECT_GT(r->media->counters->frames.load(), frames_before);
    std::vector<std::chrono::steady_clock::time_point> at;
    {
      std::lock_guard guard(published.lock);
      for (auto t : published.at)
        if (t >= from) at.push_back(t);
    }
    auto longest = std::chrono::steady_clock::duration::zero();
    for (std::size_t i = 1; i < at.size(); ++i) longest = std::max(longest, at[i] - at[i - 1]);
    RecordProperty("longest_gap_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    server.relay_udp()->set_loss_percent(0);
    co_await stop_running(r);
  }());
  video::pictures().set_listener(nullptr, nullptr);
}

}  // namespace
}  // namespace varno::media_api
