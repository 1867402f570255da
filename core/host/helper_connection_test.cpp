// The helper connection against a test helper on real sockets: wishes go out, frames come in, stop is bounded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>

#include "host/helper_pipes.h"
#include "host/testing/pipe_test_server.h"

using namespace std::chrono_literals;

namespace varno::host {
namespace {

using test_support::Listener;
using test_support::read_n;
using test_support::TempFolder;

class WishSink : public CaptureSink {
 public:
  std::optional<std::uint32_t> requested_display() override { return display.load() ? std::optional(display.load()) : std::nullopt; }
  bool is_paused() override { return false; }
  bool keyframe_asked() override { return key.exchange(false); }
  bool hold() override { return false; }
  double bit_rate_scale() override { return scale.load(); }
  std::optional<RefineRequest> take_refine_request() override { return std::nullopt; }
  // Read only by the capture loop, which runs in the helper.
  const async::ThreadWake& wishes_wake() override { return wake; }
  void on_frame(EncodedFrame f) override {
    std::lock_guard l(lock);
    frames.push_back(std::move(f));
  }
  void on_raw_tile(RawTile) override {}
  void on_display_shown(std::uint32_t id) override { shown = id; }
  void on_screen_hidden(bool) override {}
  void capture_gave_up() override { ++gave_up; }

  std::atomic<std::uint32_t> display{0};
  std::atomic<bool> key{false};
  std::atomic<double> scale{1.0};
  std::atomic<std::uint32_t> shown{0};
  std::atomic<int> gave_up{0};
  async::ThreadWake wake;
  std::mutex lock;
  std::vector<EncodedFrame> frames;
};

// Polls until `done` holds; the limit only ends a wait for what never comes.
template <class Done>
bool eventually(Done done) {
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  return done();
}

struct HelperSide {
  TempFolder folder;
  std::string token = "0123456789abcdef0123456789abcdef";
  platform::PipePlaces places = [&] {
    platform::PipePlaces p;
    p.helper_folder = folder.path();
    p.helper_uid = getuid();
    return p;
  }();
  Listener frames{folder.path() + "/varno-helper-" + token + "-frames"};
  Listener commands{folder.path() + "/varno-helper-" + token + "-commands"};
  std::shared_ptr<WishSink> sink = std::make_shared<WishSink>();
  HelperTiming timings{.open_for = 200ms, .open_every = 5ms, .control_every = 5ms, .reader_grace = 300ms};

  // Connects; the helper's ends of both pipes.
  std::pair<std::unique_ptr<HelperConnection>, std::pair<platform::PipeStream, platform::PipeStream>> connect() {
    auto c = HelperConnection::connect(token, places, sink, timings);
    EXPECT_TRUE(c) << (c ? "" : platform::text(c.error()));
    if (!c) return std::make_pair(nullptr, std::make_pair(platform::PipeStream(), platform::PipeStream()));
    auto f = frames.accept();
    auto k = commands.accept();
    return std::make_pair(std::move(*c), std::make_pair(std::move(f), std::move(k)));
  }
};

TEST(HelperConnection, WishesGoOutOnChangeAndFramesComeIn) {
  HelperSide h;
  auto [connection, ends] = h.connect();
  ASSERT_TRUE(connection);
  auto& [frames, commands] = ends;
  h.sink->scale = 0.5;
  h.sink->display = 2;
  h.sink->key = true;
  // Key frame first in a pass, then bit rate, then display: each once.
  EXPECT_EQ(read_n(commands, 1 + 4 + 6), (wire::Bytes{6, 10, 0, 0xF4, 1, 11, 2, 0, 0, 0, 0}));
  wire::Bytes record = {1, 5, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0, 0, 3, 9, 0, 0, 0};
  ASSERT_TRUE(frames.write_all(record));
  EXPECT_TRUE(eventually([&] { return h.sink->shown.load() == 9; }));
  {
    std::lock_guard l(h.sink->lock);
    ASSERT_EQ(h.sink->frames.size(), 1u);
    EXPECT_EQ(h.sink->frames[0].bytes, (wire::Bytes{0xAA, 0xBB}));
  }
  ASSERT_TRUE(connection->send(helper_command::Input{platform::input_event::NextLanguage{}}));
  EXPECT_EQ(read_n(commands, 1), wire::Bytes{5});
  // A helper that ends on the closed commands pipe closes its frames pipe: stop waits for that.
  std::thread helper([&] {
    read_n(commands, 1 << 20);
    frames.shut_down();
  });
  connection->stop();
  helper.join();
  EXPECT_FALSE(connection->send(helper_command::WantKeyFrame{})) << "the commands pipe is closed";
  EXPECT_EQ(h.sink->gave_up.load(), 0) << "a stopped helper did not give up";
}

// A malformed record, or a helper that ends while nobody stopped it: the reader ends and the capture has given
// up, so that the session ends instead of running on with a frozen picture.
TEST(HelperConnection, AHelperThatBreaksOrEndsGivesUp) {
  {
    SCOPED_TRACE("malformed record");
    HelperSide h;
    auto [connection, ends] = h.connect();
    ASSERT_TRUE(connection);
    wire::Bytes record = {0, 0, 0, 0, 0, 0x01, 0, 0, 0x04};  // 67,108,865 bytes announced
    ASSERT_TRUE(ends.first.write_all(record));
    EXPECT_TRUE(eventually([&] { return h.sink->gave_up.load() == 1; }));
    EXPECT_EQ(connection->reader_ended(), "frame too large");
    // The core reads no more of that pipe.
    EXPECT_EQ(read_n(ends.first, 1).size(), 0u);
  }
  {
    SCOPED_TRACE("the helper ends");
    HelperSide h;
    auto [connection, ends] = h.connect();
    ASSERT_TRUE(connection);
    ends.first.shut_down();
    EXPECT_TRUE(eventually([&] { return h.sink->gave_up.load() == 1; }));
    EXPECT_TRUE(connection->reader_ended().has_value());
  }
}

TEST(HelperConnection, StopIsBoundedWithAHungHelper) {
  HelperSide h;
  h.timings.reader_grace = 1000ms;
  auto [connection, ends] = h.connect();
  ASSERT_TRUE(connection);
  // The helper reads no command and never closes its frames pipe; a sender fills the commands pipe and blocks:
  // one command is larger than the pipe holds.
  std::atomic<bool> sending{false};
  auto sender = std::async(std::launch::async, [&] {
    helper_command::Refine big{{8192, 8192, std::vector<Area>(16384)}};
    sending = true;
    for (int i = 0; i < 1000; ++i)
      if (!connection->send(big)) return true;
    return false;
  });
  ASSERT_TRUE(eventually([&] { return sending.load(); }));
  connection->stop();
  EXPECT_TRUE(sender.get()) << "the blocked send failed when the pipe was ended";
}

TEST(HelperConnection, RefusesAFolderOthersCanOpenOrAnotherUsersPeer) {
  {
    HelperSide h;
    chmod(h.folder.path().c_str(), 0755);
    auto c = HelperConnection::connect(h.token, h.places, h.sink, h.timings);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), platform::LocalPipeError::AccessDenied);
  }
  {
    HelperSide h;
    h.places.helper_uid = getuid() + 1;
    auto c = HelperConnection::connect(h.token, h.places, h.sink, h.timings);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), platform::LocalPipeError::AccessDenied);
  }
  {
    HelperSide h;
    auto c = HelperConnection::connect("ffffffffffffffffffffffffffffffff", h.places, h.sink, h.timings);
    ASSERT_FALSE(c) << "no helper of that token";
  }
}

}  // namespace
}  // namespace varno::host
