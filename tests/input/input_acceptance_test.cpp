// The viewer's input between two processes in a session through the call layer, as an application on the
// sharer's X display sees it.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "two_peers.h"
#include "x11_test_client.h"

namespace varno::test::peer {
namespace {

using namespace std::chrono_literals;
using platform::test_support::SeenEvent;
using platform::test_support::TestWindow;

// The events the sharer's desktop saw, as (type, key symbol or button).
std::vector<std::pair<int, std::uint32_t>> seen(TestWindow& desktop, std::size_t count) {
  std::vector<std::pair<int, std::uint32_t>> out;
  for (const SeenEvent& e : desktop.events(count, 60s))
    out.emplace_back(e.type, e.type == XCB_KEY_PRESS || e.type == XCB_KEY_RELEASE ? e.keysym : e.detail);
  return out;
}

using Input = TwoPeers;

TEST_F(Input, ViewerInputReachesTheSharerIncludingCharactersOutsideTheKeymap) {
  start();
  EXPECT_EQ(let_in(false, true, false), "direct");
  wait_for_ends();
  TestWindow desktop(sharer_x->name());
  ASSERT_TRUE(desktop.ok());

  EXPECT_TRUE(viewer->call("move 0.5 0.5").ok());
  const std::pair<int, int> middle{320, 240};
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (desktop.pointer() != middle && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(desktop.pointer(), middle);

  for (const char* command : {"button 1 1 0.5 0.5", "button 1 0 0.5 0.5", "key 70004 1", "key 70004 0"})
    EXPECT_TRUE(viewer->call(command).ok()) << command;
  // The euro sign and a Thai letter are on no key of the sharer's keyboard map.
  EXPECT_TRUE(viewer->call("text " + text_word("€ก")).ok());
  EXPECT_EQ(seen(desktop, 8), (std::vector<std::pair<int, std::uint32_t>>{{XCB_BUTTON_PRESS, 3},
                                                                          {XCB_BUTTON_RELEASE, 3},
                                                                          {XCB_KEY_PRESS, 'a'},
                                                                          {XCB_KEY_RELEASE, 'a'},
                                                                          {XCB_KEY_PRESS, 0x010020AC},
                                                                          {XCB_KEY_RELEASE, 0x010020AC},
                                                                          {XCB_KEY_PRESS, 0x01000E01},
                                                                          {XCB_KEY_RELEASE, 0x01000E01}}));
}

struct Release {
  const char* name;
  bool viewer_killed;
};

void PrintTo(const Release& r, std::ostream* out) { *out << r.name; }

class HeldInput : public TwoPeers, public ::testing::WithParamInterface<Release> {};

// A held key and button are let go on the sharer's display when the session ends there or the viewer's process
// dies.
TEST_P(HeldInput, IsReleasedWhenControlEnds) {
  start();
  EXPECT_EQ(let_in(false, true, false), "direct");
  wait_for_ends();
  TestWindow desktop(sharer_x->name());
  ASSERT_TRUE(desktop.ok());
  EXPECT_TRUE(viewer->call("key 700e1 1").ok());
  EXPECT_TRUE(viewer->call("button 0 1 0.25 0.25").ok());
  EXPECT_EQ(seen(desktop, 2).size(), 2u);

  if (GetParam().viewer_killed) {
    viewer->kill();
  } else {
    EXPECT_TRUE(sharer->call("stop").ok());
  }
  const auto released = seen(desktop, 2);
  EXPECT_EQ(std::multiset(released.begin(), released.end()),
            (std::multiset<std::pair<int, std::uint32_t>>{{XCB_KEY_RELEASE, 0xFFE1}, {XCB_BUTTON_RELEASE, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldInput,
                         ::testing::Values(Release{"sharer_stops", false}, Release{"viewer_killed", true}),
                         [](const ::testing::TestParamInfo<Release>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varno::test::peer
