// The screen and displays watchers over a real secure control channel: what the viewer is told for each run of
// notices, and that a watcher ends once the viewer's connection is gone.
#include "api/media/displays_watcher.h"
#include "api/media/screen_watcher.h"

#include <gtest/gtest.h>

#include "api/media/testing/gone_peer_test_support.h"
#include "protocol-share/control/control_values.h"
#include "session/running/testing/session_run_test_support.h"

namespace varno::media_api {
namespace {

using session::test::Rig;
using Sent = std::vector<std::string>;

// A message the watchers never send, sent after them so that the peer knows it has read everything.
share::v1::ControlMessage marker() {
  share::v1::ControlMessage m;
  m.mutable_video_idle()->set_last_frame(77);
  return m;
}

std::string describe(const share::v1::ControlMessage& m) {
  if (m.has_screen_hidden()) return m.screen_hidden().hidden() ? "hidden" : "visible";
  std::string text = "displays";
  for (const auto& d : share::displays_from_wire(m.display_changed().displays()))
    text += " " + std::to_string(d.id) + ":" + std::to_string(d.width) + "x" + std::to_string(d.height);
  return text + " shown " + std::to_string(m.display_changed().shown_display());
}

// Runs a watcher to its end.
void run_to_end(Rig& rig, boost::asio::awaitable<void> watcher) {
  rig.run([](boost::asio::awaitable<void> w) -> boost::asio::awaitable<bool> {
    co_await std::move(w);
    co_return true;
  }(std::move(watcher)));
}

// Everything the peer received up to the marker.
Sent received(Rig& rig, const std::shared_ptr<secure::SharedControlSender>& control) {
  std::vector<share::v1::ControlMessage> end{marker()};
  EXPECT_TRUE(rig.run(control->send(std::move(end))).has_value());
  Sent sent;
  for (;;) {
    auto m = rig.run(rig.peer->reader->read_message<share::v1::ControlMessage>(1 << 20));
    if (!m) {
      ADD_FAILURE() << "control channel failed";
      return sent;
    }
    if (m->has_video_idle()) return sent;
    sent.push_back(describe(*m));
  }
}

TEST(ScreenWatcher, TellsOnlyChanges) {
  struct Case {
    const char* name;
    std::vector<bool> notices;
    Sent told;
  };
  for (const auto& c : std::vector<Case>{
           {"visible at first tells nothing", {false}, {}},
           {"hidden", {true}, {"hidden"}},
           {"repeats are dropped", {true, true, false, false, true}, {"hidden", "visible", "hidden"}},
       }) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto media = rig.open_media();
    auto notices = std::make_shared<async::Queue<bool>>();
    for (bool hidden : c.notices) ASSERT_TRUE(notices->try_push(hidden));
    notices->close();
    run_to_end(rig, watch_screen(notices, media.control_sender));
    EXPECT_EQ(received(rig, media.control_sender), c.told);
  }
}

TEST(DisplaysWatcher, TellsOnlyChanges) {
  const std::vector<media::DisplayInfo> two{{1, 1920, 1080}, {2, 1280, 1024}};
  const std::vector<media::DisplayInfo> two_resized{{1, 2560, 1440}, {2, 1280, 1024}};
  const std::vector<media::DisplayInfo> one{{1, 1920, 1080}};
  struct Case {
    const char* name;
    media::Displays welcome;
    std::vector<std::vector<media::DisplayInfo>> listed;  // what each notice finds
    std::vector<std::uint32_t> notices;
    Sent told;
  };
  for (const auto& c : std::vector<Case>{
           {"the welcome's display on the same set", {two, 1}, {two}, {1}, {}},
           {"one display never tells", {}, {one, one}, {1, 1}, {}},
           {"another display", {two, 1}, {two}, {2}, {"displays 1:1920x1080 2:1280x1024 shown 2"}},
           {"a repeat tells nothing", {two, 1}, {two, two}, {2, 2}, {"displays 1:1920x1080 2:1280x1024 shown 2"}},
           {"the second display unplugged", {two, 1}, {one}, {1}, {"displays shown 0"}},
           {"a resolution change", {two, 1}, {two_resized}, {1}, {"displays 1:2560x1440 2:1280x1024 shown 1"}},
       }) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto media = rig.open_media();
    auto told = std::make_shared<media::DisplayList>();
    told->set(c.welcome.displays, c.welcome.shown);
    auto notices = std::make_shared<async::Queue<std::uint32_t>>();
    for (auto shown : c.notices) ASSERT_TRUE(notices->try_push(shown));
    notices->close();
    std::size_t listing = 0;
    auto list = [&] { return c.listed.at(listing++); };
    run_to_end(rig, watch_displays(notices, told, list, media.control_sender));
    EXPECT_EQ(received(rig, media.control_sender), c.told);
    EXPECT_EQ(listing, c.notices.size());
  }
}

TEST(Watchers, EndOnceTheViewerIsGone) {
  Rig rig;
  auto gone = test::gone_peer_sender();
  auto screen = std::make_shared<async::Queue<bool>>();
  ASSERT_TRUE(screen->try_push(true));
  run_to_end(rig, watch_screen(screen, gone));
  EXPECT_FALSE(screen->ended());  // it ended on the failed send, not on a closed queue

  auto displays = std::make_shared<async::Queue<std::uint32_t>>();
  ASSERT_TRUE(displays->try_push(2));
  run_to_end(rig, watch_displays(displays, std::make_shared<media::DisplayList>(),
                                 [] { return std::vector<media::DisplayInfo>{{1, 800, 600}, {2, 800, 600}}; },
                                 gone));
  EXPECT_FALSE(displays->ended());
}

}  // namespace
}  // namespace varno::media_api
