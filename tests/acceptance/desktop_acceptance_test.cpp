// What a session between two processes does to the desktops on both sides: the clipboard follows between the two
// X displays as other programs there see it (xclip), and the viewer's input reaches the sharer's display as an
// application there sees it.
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
using platform::test_support::Xvfb;

void copy_on(const Xvfb& x, const std::string& text) {
  ASSERT_EQ(x.run({"xclip", "-selection", "clipboard", "-i"}, text), 0);
}

std::string clipboard_of(const Xvfb& x) {
  std::string seen;
  if (x.run({"xclip", "-selection", "clipboard", "-o"}, {}, &seen) != 0) return {};
  return seen;
}

// Whether the display's clipboard shows `text` within a minute.
bool comes_to(const Xvfb& x, const std::string& text) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (clipboard_of(x) != text) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// Whether the display's clipboard stays away from `text` for several of the clipboard watch's looks (it looks
// twice a second). A slow machine can only make this miss a fault, never report one that is not there.
bool stays_away(const Xvfb& x, const std::string& text) {
  const auto limit = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < limit) {
    if (clipboard_of(x) == text) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The window that owns the display's clipboard.
xcb_window_t clipboard_owner(const Xvfb& x) {
  auto d = platform::connect_x(x.name());
  if (!d) return 0;
  xcb_connection_t* c = d->connection.get();
  platform::XcbReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr));
  if (!atom) return 0;
  platform::XcbReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
  return owner ? owner->owner : 0;
}

using Desktops = TwoPeers;

TEST_F(Desktops, ClipboardFollowsBothWaysWithoutEchoWithinItsLimitWhileSwitchedOn) {
  start();
  EXPECT_EQ(let_in(false, true, true), "direct");
  wait_for_ends();

  copy_on(*sharer_x, "from the sharer ✓");
  EXPECT_TRUE(comes_to(*viewer_x, "from the sharer ✓"));
  // The sharer's core has read the text from its owner by now: the copying program.
  const xcb_window_t copied_by = clipboard_owner(*sharer_x);
  // The viewer puts the text on its clipboard and sends nothing back: the sharer's copying program still owns
  // the sharer's clipboard after several of the watch's looks (as with stays_away, a slow machine can only make
  // this miss an echo).
  const auto limit = std::chrono::steady_clock::now() + 3s;
  while (clipboard_owner(*sharer_x) == copied_by && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(clipboard_owner(*sharer_x), copied_by) << "the text came back to the sharer";

  copy_on(*viewer_x, "from the viewer สวัสดี");
  EXPECT_TRUE(comes_to(*sharer_x, "from the viewer สวัสดี"));

  const std::string largest(1'048'576, 'q');
  copy_on(*sharer_x, largest);
  EXPECT_TRUE(comes_to(*viewer_x, largest)) << "a text of 1 MiB did not follow";
  copy_on(*sharer_x, largest + "q");
  EXPECT_TRUE(stays_away(*viewer_x, largest + "q")) << "a text over 1 MiB followed";

  // Switched off, nothing follows either way; switched on again, it follows again.
  EXPECT_EQ(sharer->call("set_clipboard 0").word(0), "0");
  copy_on(*sharer_x, "sharer while off");
  copy_on(*viewer_x, "viewer while off");
  EXPECT_TRUE(stays_away(*viewer_x, "sharer while off"));
  EXPECT_TRUE(stays_away(*sharer_x, "viewer while off"));
  EXPECT_EQ(sharer->call("set_clipboard 1").word(0), "1");
  copy_on(*sharer_x, "on again");
  EXPECT_TRUE(comes_to(*viewer_x, "on again"));
}

// The events the sharer's desktop saw, as (type, key symbol or button).
std::vector<std::pair<int, std::uint32_t>> seen(TestWindow& desktop, std::size_t count) {
  std::vector<std::pair<int, std::uint32_t>> out;
  for (const SeenEvent& e : desktop.events(count, 60s))
    out.emplace_back(e.type, e.type == XCB_KEY_PRESS || e.type == XCB_KEY_RELEASE ? e.keysym : e.detail);
  return out;
}

TEST_F(Desktops, ViewerInputReachesTheSharerIncludingCharactersOutsideTheKeymap) {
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
