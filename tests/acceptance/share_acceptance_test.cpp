// A whole share between two processes, a sharer and a viewer, each driving libvarno_bridge.so only through the
// UI's half of the call layer, over the test signalling server and its relay, the sharer showing its own X
// display and the viewer on another.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "two_peers.h"
#include "x11_test_client.h"

namespace varno::test::peer {
namespace {

using namespace std::chrono_literals;
using platform::test_support::TestWindow;

struct Path {
  const char* name;
  Forced forced;
  bool by_link;
  // The sharer cannot tell a QUIC connection through the relay's UDP port from a direct one; the viewer can.
  std::string sharer_path;
  std::string viewer_path;
  bool sharer_stops;
};

void PrintTo(const Path& p, std::ostream* out) { *out << p.name; }

class ShareOnPath : public TwoPeers, public ::testing::WithParamInterface<Path> {};

// Pictures, then the viewer's pointer and keys on the sharer's display, then one side's stop ends both.
TEST_P(ShareOnPath, PicturesInputAndStop) {
  const Path& p = GetParam();
  start({.forced = p.forced});
  EXPECT_EQ(let_in(p.by_link, true, false), p.sharer_path);
  wait_for_ends();
  EXPECT_EQ(viewer->call("stats").word(0), p.viewer_path);

  double first = 0;
  EXPECT_TRUE(pictures_reach_the_screen(first)) << "refinement did not reach the screen's pixels";
  EXPECT_GE(first, 35.0);
  RecordProperty("first_picture_psnr_db", std::isinf(first) ? 999 : static_cast<int>(first));

  TestWindow desktop(sharer_x->name());
  ASSERT_TRUE(desktop.ok());
  // A quarter across and three quarters down the 640 by 480 picture.
  const std::pair<int, int> target{160, 359};
  EXPECT_TRUE(viewer->call("move 0.25 0.75").ok());
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (desktop.pointer() != target && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(desktop.pointer(), target);
  EXPECT_TRUE(viewer->call("key 70004 1").ok());
  EXPECT_TRUE(viewer->call("key 70004 0").ok());
  const auto keys = desktop.events(2, 60s);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, XCB_KEY_PRESS);
  EXPECT_EQ(keys[0].keysym, std::uint32_t('a'));
  EXPECT_EQ(keys[1].type, XCB_KEY_RELEASE);

  PeerProcess& stopper = p.sharer_stops ? *sharer : *viewer;
  const auto stopped = stopper.call("stop");
  EXPECT_TRUE(stopped.ok()) << stopped.failure();
  // The side that stops ends its own wait as cancelled; the other hears of an ordinary end.
  const auto at_sharer = sharer->result(sharer_end);
  const auto at_viewer = viewer->result(viewer_end);
  EXPECT_EQ(at_sharer.failure(), p.sharer_stops ? "cancelled" : "");
  EXPECT_EQ(at_viewer.failure(), p.sharer_stops ? "" : "cancelled");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShareOnPath,
    ::testing::Values(Path{"direct", direct_path, false, "direct", "direct", true},
                      Path{"relay_udp", relay_udp_path, false, "direct", "quicRelay", false},
                      Path{"relay_websocket", relay_websocket_path, false, "wssRelay", "wssRelay", true},
                      Path{"by_link", direct_path, true, "direct", "direct", false}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

using Share = TwoPeers;

// 5 % of the relay's datagrams are lost while the sharer's screen keeps changing: pictures keep coming and the
// last change reaches the viewer. The longest gap between pictures is recorded; a bound on it belongs to a
// benchmark, not to a test on a busy machine.
TEST_F(Share, VideoKeepsFlowingUnderDatagramLoss) {
  start({.forced = relay_udp_path});
  EXPECT_EQ(let_in(false, false, false), "direct");
  wait_for_ends();
  EXPECT_EQ(viewer->call("stats").word(0), "quicRelay");
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
  std::uint64_t number = next_picture(0, rgba, width, height);
  ASSERT_NE(number, 0u);
  server->server().relay_udp()->set_loss_percent(5);
  EXPECT_TRUE(viewer->call("gap_start").ok());
  // Each change waits for the next picture, so the screen changes as fast as the pictures come.
  for (int i = 0; i < 30 && number != 0; ++i) {
    EXPECT_EQ(sharer_x->run({"xsetroot", "-solid", i % 2 ? "#204080" : "#806020"}), 0);
    number = next_picture(number, rgba, width, height);
  }
  // The last colour set, #204080, within the video's loss of precision.
  auto last_colour = [&] {
    auto near = [&](int at, int value) { return std::abs(int(rgba[at]) - value) <= 8; };
    return rgba.size() >= 4 && near(0, 0x20) && near(1, 0x40) && near(2, 0x80);
  };
  const auto limit = std::chrono::steady_clock::now() + 2min;
  while (number != 0 && !last_colour() && std::chrono::steady_clock::now() < limit)
    number = next_picture(number, rgba, width, height);
  EXPECT_TRUE(last_colour()) << "the last change never reached the viewer";
  const auto gap = viewer->call("longest_gap");
  ASSERT_TRUE(gap.ok()) << gap.failure();
  RecordProperty("longest_gap_ms", gap.word(0));
  server->server().relay_udp()->set_loss_percent(0);
}

// Monitors set on the sharer's screen reach the viewer's list of displays; the viewer's choice of display changes
// what is captured, and removing the monitor again empties the list.
TEST_F(Share, DisplaysAddedSwitchedAndRemoved) {
  start();
  EXPECT_EQ(let_in(false, false, false), "direct");
  wait_for_ends();
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
  std::uint64_t number = next_picture(0, rgba, width, height);
  ASSERT_NE(number, 0u);

  // The viewer's list of displays as "<shown> <count> <id> <width> <height> ...", once it has `count` entries, each
  // `width` wide when one is given: the screen's own output stays listed until the second monitor replaces it.
  auto displays_with = [&](std::size_t count, const std::string& width = {}) {
    const auto each_is = [&](const Answer& a) {
      for (std::size_t i = 0; i < count; ++i)
        if (!width.empty() && a.word(3 + 3 * i) != width) return false;
      return true;
    };
    Answer a;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    do {
      a = viewer->call("displays");
      if (!a.ok() || (std::stoul(a.word(1)) == count && each_is(a))) break;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < limit);
    return a;
  };
  ASSERT_EQ(sharer_x->run({"xrandr", "--setmonitor", "Right", "320/85x480/127+320+0", "none"}), 0);
  ASSERT_EQ(sharer_x->run({"xrandr", "--setmonitor", "Left", "320/85x480/127+0+0", "screen"}), 0);
  const auto two = displays_with(2, "320");
  ASSERT_EQ(two.word(1), "2") << "the viewer never heard of the second display";
  // Left sits at 0, 0: it is the primary display, listed first and shown.
  EXPECT_EQ(two.word(3) + "x" + two.word(4), "320x480");
  EXPECT_EQ(two.word(6) + "x" + two.word(7), "320x480");
  EXPECT_EQ(two.word(0), two.word(2));

  const std::string other = two.word(5);
  const auto shown = viewer->call("show_display " + other);
  EXPECT_TRUE(shown.ok()) << shown.failure();
  const auto switched = displays_with(2);
  const auto limit = std::chrono::steady_clock::now() + 60s;
  Answer now = switched;
  while (now.word(0) != other && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(50ms);
    now = viewer->call("displays");
  }
  EXPECT_EQ(now.word(0), other);
  // The pictures are of the right monitor now: its own width.
  const auto picture_limit = std::chrono::steady_clock::now() + 60s;
  while (number != 0 && width != 320 && std::chrono::steady_clock::now() < picture_limit)
    number = next_picture(number, rgba, width, height);
  EXPECT_EQ(width, 320u);

  ASSERT_EQ(sharer_x->run({"xrandr", "--delmonitor", "Right"}), 0);
  EXPECT_EQ(displays_with(0).word(1), "0") << "the removed display stayed on the viewer's list";
}

// The viewer's process dies while the sharer's user decides on its request: the request is withdrawn, and the
// share can be stopped as usual.
TEST_F(Share, AViewerKilledWhileTheSharerDecidesWithdrawsItsRequest) {
  start();
  ASSERT_TRUE(sharer->call("share").ok());
  const auto request = sharer->send("wait_request");
  const auto code = sharer->call("code");
  ASSERT_TRUE(code.ok()) << code.failure();
  ASSERT_TRUE(viewer->call("join " + text_word(code.word(0))).ok());
  viewer->send("ask");
  EXPECT_EQ(sharer->result(request).word(0), "Noy");
  const auto withdrawn = sharer->send("wait_withdrawn");
  viewer->kill();
  const auto w = sharer->result(withdrawn);
  EXPECT_TRUE(w.ok()) << w.failure();
  EXPECT_EQ(w.word(0), "1");
  EXPECT_TRUE(sharer->call("stop").ok());
}

// Whether the process holds a System V shared memory segment: the capture's picture buffer, shared with the X
// server.
bool holds_shared_memory(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("SYSV") != std::string::npos) return true;
  return false;
}

// The sharer's program lets go of its share handle while the session runs and no call of its holds the handle:
// the session ends on the viewer and the sharer's capture stops.
TEST_F(Share, DroppingTheLastShareHandleEndsTheSessionAndTheCapture) {
  start();
  EXPECT_EQ(let_in(false, true, false), "direct");
  const auto viewer_end = viewer->send("ended");
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
  ASSERT_NE(next_picture(0, rgba, width, height), 0u);
  ASSERT_TRUE(holds_shared_memory(sharer->pid())) << "the capture's buffer was not found";

  EXPECT_TRUE(sharer->call("drop").ok());
  const auto ended = viewer->result(viewer_end);
  EXPECT_EQ(ended.status, "ok") << ended.failure();
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (holds_shared_memory(sharer->pid()) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(holds_shared_memory(sharer->pid())) << "the capture kept running";
}

}  // namespace
}  // namespace varno::test::peer
