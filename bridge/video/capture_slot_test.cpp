// The capture slot with a fake desktop and encoder: frames reach the attached session from the capture thread,
// an administrator capture without a service falls back to this process, stopping closes the session's queue,
// and only the share that holds the capture stops it.
#include "video/capture_slot.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "host/testing/pipe_test_server.h"

namespace varno::video {
namespace {

using namespace std::chrono_literals;

// A 64 × 64 display whose picture changes at every look.
class ChangingDuplicator : public platform::Duplicator {
 public:
  std::expected<platform::FrameResult, platform::CaptureError> next_frame(std::chrono::milliseconds,
                                                                         const async::ThreadWake&) override {
    std::this_thread::sleep_for(2ms);
    picture_ = media::Picture{wire::Bytes(64 * 64 * 4, static_cast<std::uint8_t>(++count_)), 64, 64};
    return platform::FrameResult::updated;
  }
  const media::Picture& picture() const noexcept override { return picture_; }
  const std::optional<platform::PointerShape>& pointer() const noexcept override { return pointer_; }
  platform::DisplayArea display() const noexcept override { return {0, 0, 64, 64, 1}; }

 private:
  int count_ = 0;
  media::Picture picture_;
  std::optional<platform::PointerShape> pointer_;
};

class FakeDesktop : public platform::Desktop {
 public:
  explicit FakeDesktop(bool works) : works_(works) {}
  std::expected<std::unique_ptr<platform::Duplicator>, platform::OpenError> open_duplicator(
      std::optional<std::uint32_t>) override {
    if (!works_) return std::unexpected(platform::OpenError{platform::OpenError::Kind::Failed, "no display here"});
    return std::make_unique<ChangingDuplicator>();
  }
  std::vector<media::DisplayInfo> display_list() override { return {{1, 64, 64}}; }

 private:
  bool works_;
};

class OneUnitEncoder : public platform::H264Encoder {
 public:
  void set_bit_rate(std::uint32_t) override {}
  std::expected<std::vector<wire::Bytes>, platform::H264EncodeError> encode(wire::ByteView, std::uint32_t,
                                                                            bool key) override {
    return std::vector<wire::Bytes>{key ? wire::Bytes{0, 0, 0, 1, 0x65} : wire::Bytes{0, 0, 0, 1, 0x41}};
  }
  std::uint32_t width() const noexcept override { return 64; }
  std::uint32_t height() const noexcept override { return 64; }
  std::uint32_t bit_rate() const noexcept override { return 4'000'000; }
};

class CaptureSlotTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto ex = io.get_executor();
    frames = sink->attach_share_session(
        ex, {std::make_shared<async::SharedFlag>(), std::make_shared<media::RefineSlot>(),
             std::make_shared<host::RefineTileQueue>(), std::make_shared<media::PaceLimit>(),
             std::make_shared<media::PictureControl>(), std::make_shared<async::Queue<std::uint32_t>>(),
             std::make_shared<async::Queue<bool>>(), std::make_shared<async::Wake>()});
  }

  CaptureEnvironment environment(bool desktop_works) {
    // No service listens in this folder: asking it for a helper fails at once.
    const auto folder = std::filesystem::temp_directory_path() / ("varno-capture-slot-" + std::to_string(::getpid()));
    return {std::make_shared<FakeDesktop>(desktop_works), std::make_shared<host::CaptureStatus>(),
            platform::PipePlaces{(folder / "service").string(), folder.string(), ::getuid(), ::getuid()},
            [](std::uint32_t, std::uint32_t, std::uint32_t)
                -> std::expected<std::unique_ptr<platform::H264Encoder>, platform::H264EncodeError> {
              return std::make_unique<OneUnitEncoder>();
            }};
  }

  // Opens a capture and puts it into the slot for `owner`.
  std::expected<void, std::string> start(bool administrator, const CaptureEnvironment& env, CaptureSlot::Owner owner) {
    auto opened = slot.open_capture(administrator, env);
    if (!opened) return std::unexpected(std::move(opened.error()));
    slot.install(std::move(*opened), owner);
    return {};
  }

  // Polls for a frame; the limit only ends a wait for one that never comes.
  bool frame_arrives() {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit) {
      if (frames->try_pop()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  boost::asio::io_context io;
  std::shared_ptr<ShareSinkCell> sink = std::make_shared<ShareSinkCell>();
  CaptureSlot slot{sink};
  std::shared_ptr<host::FrameQueue> frames;
  // Two shares that take the capture in turn.
  const int older = 0;
  const int newer = 0;
};

TEST_F(CaptureSlotTest, InProcessCaptureFeedsTheSessionUntilStopped) {
  ASSERT_TRUE(start(false, environment(true), &older));
  EXPECT_TRUE(frame_arrives());
  EXPECT_TRUE(slot.helper_absent());
  EXPECT_FALSE(slot.send_input_to_helper(platform::InputEvent{}));
  slot.stop_capture(&older);
  (void)frames->take_all();
  EXPECT_TRUE(frames->ended());
}

TEST_F(CaptureSlotTest, AdministratorCaptureWithoutAServiceFallsBackToThisProcess) {
  ASSERT_TRUE(start(true, environment(true), &older));
  EXPECT_TRUE(frame_arrives());
  EXPECT_TRUE(slot.helper_absent());
  slot.stop_capture(&older);
}

// A capture that replaces a running one publishes its display before the old one stops: the old one's stop
// leaves the new record alone, and only the last stop empties it.
TEST_F(CaptureSlotTest, ReplacingACaptureKeepsTheNewCapturesStatus) {
  const auto env = environment(true);
  ASSERT_TRUE(start(false, env, &older));
  EXPECT_TRUE(env.status->get().has_value());
  ASSERT_TRUE(start(false, env, &older));
  EXPECT_TRUE(env.status->get().has_value());
  EXPECT_TRUE(frame_arrives());
  slot.stop_capture(&older);
  EXPECT_FALSE(env.status->get().has_value());
}

// A share answering an own-device ask runs beside another: the newer share's capture is its own, and the older
// share's end leaves it running.
TEST_F(CaptureSlotTest, OnlyTheShareThatHoldsTheCaptureStopsIt) {
  const auto env = environment(true);
  ASSERT_TRUE(start(false, env, &older));
  ASSERT_TRUE(start(false, env, &newer));
  slot.stop_capture(&older);
  (void)frames->take_all();
  EXPECT_TRUE(frame_arrives()) << "the older share stopped the newer share's capture";
  EXPECT_TRUE(env.status->get().has_value());
  slot.stop_capture(&newer);
  (void)frames->take_all();
  EXPECT_TRUE(frames->ended());
  EXPECT_FALSE(env.status->get().has_value());
}

// The service and a capture helper played by the test: the helper takes both pipes and never reads a command.
struct DeafHelper {
  host::test_support::TempFolder folder;
  platform::PipePlaces places = [&] {
    platform::PipePlaces p;
    p.service_socket = folder.path() + "/service";
    p.service_uid = ::getuid();
    p.helper_folder = folder.path();
    p.helper_uid = ::getuid();
    return p;
  }();
  host::test_support::Listener service{places.service_socket};
  std::promise<void> release;
  std::future<void> served = std::async(std::launch::async, [this, until = release.get_future()] {
    auto command = service.accept();
    const wire::Bytes asked = host::test_support::read_n(command, 33);
    const std::string token(asked.begin() + 1, asked.end());
    host::test_support::Listener frames{folder.path() + "/varno-helper-" + token + "-frames"};
    host::test_support::Listener commands{folder.path() + "/varno-helper-" + token + "-commands"};
    (void)command.write_all(wire::Bytes{1});
    auto frames_end = frames.accept();
    auto commands_end = commands.accept();
    until.wait();
  });

  // Lets the helper go: its pipes close.
  void end() {
    release.set_value();
    served.wait();
  }
};

// Whether the thread waits in the kernel on a socket send or on a lock.
bool waits_in_kernel(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return file >> number && (number == SYS_sendto || number == SYS_futex);
}

// Input for a helper that stopped reading fills its commands pipe until a send blocks; stopping the capture
// must not wait behind that send.
TEST_F(CaptureSlotTest, StoppingIsNotHeldUpByAHelperThatStoppedReading) {
  DeafHelper helper;
  auto env = environment(true);
  env.places = helper.places;
  ASSERT_TRUE(start(true, env, &older));
  ASSERT_FALSE(slot.helper_absent());
  std::atomic<pid_t> sender_id{0};
  std::thread sender([&] {
    sender_id = static_cast<pid_t>(::syscall(SYS_gettid));
    while (slot.send_input_to_helper(platform::InputEvent{platform::input_event::Move{0.5f, 0.5f}})) {
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((sender_id == 0 || !waits_in_kernel(sender_id)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  auto stopped = std::async(std::launch::async, [&] { slot.stop_capture(&older); });
  const bool returned = stopped.wait_for(60s) == std::future_status::ready;
  EXPECT_TRUE(returned) << "stop_capture waited behind the blocked send";
  helper.end();
  stopped.wait();
  sender.join();
  EXPECT_TRUE(slot.helper_absent());
}

TEST_F(CaptureSlotTest, FailedStartReportsTheCapturesText) {
  const auto started = start(true, environment(false), &older);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "no display here");
  EXPECT_TRUE(slot.helper_absent());
}

}  // namespace
}  // namespace varno::video
