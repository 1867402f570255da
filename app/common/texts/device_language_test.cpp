// The keyboard language signal on a private X server, as the desktop's layout switch drives it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <initializer_list>

// The XKB header names a member `explicit`, a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "common/texts/device_language.h"
#include "qt_test_app.h"
#include "xvfb.h"

namespace varno::app {
namespace {

using platform::test_support::Xvfb;

TEST(DeviceLanguage, ReadsOnlyStateEventsThatMoveTheLockedGroup) {
  constexpr int xkb = 85;
  auto event = [](std::uint8_t type, std::uint8_t xkb_type, std::uint16_t changed) {
    xcb_xkb_state_notify_event_t e{};
    e.response_type = type;
    e.xkbType = xkb_type;
    e.changed = changed;
    return e;
  };
  struct Case {
    xcb_xkb_state_notify_event_t event;
    bool changed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {event(xkb, XCB_XKB_STATE_NOTIFY, XCB_XKB_STATE_PART_GROUP_LOCK), true},
           // Sent by another client (the top bit): still the keyboard's state.
           {event(xkb | 0x80, XCB_XKB_STATE_NOTIFY, XCB_XKB_STATE_PART_GROUP_LOCK | XCB_XKB_STATE_PART_GROUP_STATE),
            true},
           {event(xkb, XCB_XKB_STATE_NOTIFY, XCB_XKB_STATE_PART_MODIFIER_LOCK), false},
           {event(xkb, XCB_XKB_STATE_NOTIFY, XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_STATE), false},
           {event(xkb, XCB_XKB_MAP_NOTIFY, XCB_XKB_STATE_PART_GROUP_LOCK), false},
           {event(XCB_KEY_PRESS, XCB_XKB_STATE_NOTIFY, XCB_XKB_STATE_PART_GROUP_LOCK), false},
       }) {
    EXPECT_EQ(lockedGroupChanged(reinterpret_cast<const xcb_generic_event_t&>(c.event), xkb), c.changed)
        << int(c.event.response_type) << " " << int(c.event.xkbType) << " " << c.event.changed;
  }
}

// Locks the keyboard's group or its Caps Lock, as a layout switch or the Caps Lock key does.
void lock(const std::string& display, std::uint8_t group, bool caps) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
  xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, caps ? XCB_MOD_MASK_LOCK : 0, 1, group, 0,
                           0, 0);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

TEST(DeviceLanguage, FiresForEachLayoutSwitchAndNotForCapsLock) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "no X server";
  ASSERT_EQ(x->run({"setxkbmap", "-layout", "us,th"}), 0);
  setenv("DISPLAY", x->name().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  test::qt_app();
  QSignalSpy changes(&DeviceLanguage::instance(), &DeviceLanguage::changes);

  lock(x->name(), 1, false);
  ASSERT_TRUE(changes.wait(60000)) << "the switch to the second layout was not told";
  // The server reports in order: once the switch back is told, a Caps Lock before it would have been as well.
  lock(x->name(), 1, true);
  lock(x->name(), 0, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 2; }, 60000)) << "the switch back was not told";
  EXPECT_EQ(changes.count(), 2);
}

}  // namespace
}  // namespace varno::app
