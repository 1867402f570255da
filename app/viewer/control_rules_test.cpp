#include <gtest/gtest.h>

#include <QStringList>

#include <initializer_list>

#include "varno/platform/input_injection.h"
#include "viewer/control_input.h"
#include "viewer/control_rules.h"
#include "viewer/key_usage.h"
#include "viewer/testing/fake_joining_handle.h"

namespace varno::app {
namespace {

using api::PointerButton;

TEST(ControlRules, MouseButtonsBecomeOnePressOrReleasePerChangedButton) {
  struct Case {
    const char* name;
    int last;
    int now;
    MouseStep step;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no change moves", 0, 0, {true, {}}},
           {"held buttons move", 3, 3, {true, {}}},
           {"left press", 0, 1, {false, {{PointerButton::left, true}}}},
           {"left release", 1, 0, {false, {{PointerButton::left, false}}}},
           {"right while left held", 1, 3, {false, {{PointerButton::right, true}}}},
           {"middle press", 0, 4, {false, {{PointerButton::middle, true}}}},
           {"left up and right down at once", 1, 2,
            {false, {{PointerButton::left, false}, {PointerButton::right, true}}}},
           {"all three in order", 0, 7,
            {false, {{PointerButton::left, true}, {PointerButton::right, true}, {PointerButton::middle, true}}}},
           {"back button sends nothing", 0, 8, {false, {}}},
           {"forward button sends nothing", 1, 17, {false, {}}},
       }) {
    EXPECT_EQ(mouseStep(c.last, c.now), c.step) << c.name;
  }
}

TEST(ControlRules, PositionsAreFractionsHeldToThePicture) {
  struct Case {
    const char* name;
    QPointF local;
    QSizeF size;
    std::optional<QPointF> at;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"inside", {200, 50}, {800, 200}, QPointF(0.25, 0.25)},
           {"left of and above", {-5, -1}, {800, 200}, QPointF(0, 0)},
           {"right of and below", {900, 300}, {800, 200}, QPointF(1, 1)},
           {"zero width", {0, 0}, {0, 200}, std::nullopt},
           {"zero height", {0, 0}, {800, 0}, std::nullopt},
           {"no size", {0, 0}, QSizeF(), std::nullopt},
       }) {
    EXPECT_EQ(pictureFraction(c.local, c.size), c.at) << c.name;
  }
}

TEST(ControlRules, WheelStepsAreRoundedAndHeldWithinTheLimit) {
  struct Case {
    const char* name;
    QPoint angle_delta;
    double scale;
    WheelSteps steps;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"one notch up", {0, 120}, 1.2, {0, 144}},
           {"one notch down", {0, -120}, 1.2, {0, -144}},
           {"left is negative", {120, 0}, 1.0, {-120, 0}},
           {"right is positive", {-120, 0}, 1.0, {120, 0}},
           {"half rounds away from zero", {1, -1}, 2.5, {-3, -3}},
           {"held to 12000", {-1200, 1200}, 12.0 * 3, {12000, 12000}},
           {"held to -12000", {1200, -1200}, 12.0 * 3, {-12000, -12000}},
           {"a fast trackpad is held too", {-100000, 100000}, 1.0, {12000, 12000}},
       }) {
    EXPECT_EQ(wheelSteps(c.angle_delta, c.scale), c.steps) << c.name;
  }
}

TEST(ControlRules, WheelScaleFollowsTheSharerDensityAndLinesPerNotch) {
  EXPECT_DOUBLE_EQ(wheelScale(false, 1.0, 3), 1.2);
  EXPECT_DOUBLE_EQ(wheelScale(true, 1.0, 3), 12.0);
  EXPECT_DOUBLE_EQ(wheelScale(false, 2.0, 3), 2.4);
  EXPECT_DOUBLE_EQ(wheelScale(false, 1.0, 6), 0.6);
  EXPECT_DOUBLE_EQ(wheelScale(false, 1.0, 0), 3.6);
}

TEST(ControlRules, TouchPointsBecomeTouchCallsByTheirState) {
  EXPECT_EQ(touchKindOf(QEventPoint::State::Pressed), api::TouchKind::down);
  EXPECT_EQ(touchKindOf(QEventPoint::State::Updated), api::TouchKind::move);
  EXPECT_EQ(touchKindOf(QEventPoint::State::Released), api::TouchKind::up);
  EXPECT_EQ(touchKindOf(QEventPoint::State::Stationary), std::nullopt);
}

TEST(KeyUsage, XKeyCodesBecomeUsbHidUsages) {
  struct Case {
    const char* name;
    std::uint32_t x_key_code;
    std::uint32_t usage;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Escape", 9, 0x70029},       {"1", 10, 0x7001E},          {"0", 19, 0x70027},
           {"Backspace", 22, 0x7002A},   {"Tab", 23, 0x7002B},        {"q", 24, 0x70014},
           {"Enter", 36, 0x70028},       {"left Control", 37, 0x700E0}, {"a", 38, 0x70004},
           {"grave", 49, 0x70035},       {"left Shift", 50, 0x700E1}, {"backslash", 51, 0x70031},
           {"z", 52, 0x7001D},           {"m", 58, 0x70010},          {"slash", 61, 0x70038},
           {"right Shift", 62, 0x700E5}, {"left Alt", 64, 0x700E2},   {"space", 65, 0x7002C},
           {"Caps Lock", 66, 0x70039},   {"F1", 67, 0x7003A},         {"F10", 76, 0x70043},
           {"Num Lock", 77, 0x70053},    {"Scroll Lock", 78, 0x70047}, {"F11", 95, 0x70044},
           {"F12", 96, 0x70045},         {"ISO key", 94, 0x70064},    {"right Control", 105, 0x700E4},
           {"Print", 107, 0x70046},      {"right Alt", 108, 0x700E6}, {"Home", 110, 0x7004A},
           {"Up", 111, 0x70052},         {"Page Up", 112, 0x7004B},   {"Left", 113, 0x70050},
           {"Right", 114, 0x7004F},      {"End", 115, 0x7004D},       {"Down", 116, 0x70051},
           {"Page Down", 117, 0x7004E},  {"Insert", 118, 0x70049},    {"Delete", 119, 0x7004C},
           {"Pause", 127, 0x70048},      {"left Super", 133, 0x700E3}, {"right Super", 134, 0x700E7},
           {"Menu", 135, 0x70065},       {"F13", 191, 0x70068},       {"F24", 202, 0x70073},
           {"keypad *", 63, 0x70055},    {"keypad 7", 79, 0x7005F},   {"keypad 8", 80, 0x70060},
           {"keypad 9", 81, 0x70061},    {"keypad -", 82, 0x70056},   {"keypad 4", 83, 0x7005C},
           {"keypad 5", 84, 0x7005D},    {"keypad 6", 85, 0x7005E},   {"keypad +", 86, 0x70057},
           {"keypad 1", 87, 0x70059},    {"keypad 2", 88, 0x7005A},   {"keypad 3", 89, 0x7005B},
           {"keypad 0", 90, 0x70062},    {"keypad .", 91, 0x70063},   {"keypad Enter", 104, 0x70058},
           {"keypad /", 106, 0x70054},   {"keypad =", 125, 0x70067},  {"keypad ,", 129, 0x70085},
           {"keypad (", 187, 0x700B6},   {"keypad )", 188, 0x700B7},  {"Hangul", 130, 0x70090},
           {"Henkan", 100, 0x7008A},     {"Yen", 132, 0x70089},       {"Mute", 121, 0x7007F},
           {"Volume Down", 122, 0x70081}, {"Volume Up", 123, 0x70080}, {"Power", 124, 0x70066},
           {"Next Track", 171, 0xC00B5}, {"Play/Pause", 172, 0xC00CD}, {"Previous Track", 173, 0xC00B6},
           {"Stop media", 174, 0xC00B7}, {"Eject", 169, 0xC00B8},     {"Calculator", 148, 0xC0192},
           {"Mail", 163, 0xC018A},       {"Browser Back", 166, 0xC0224}, {"Browser Forward", 167, 0xC0225},
           {"Browser Home", 180, 0xC0223}, {"Browser Refresh", 181, 0xC0227}, {"Search", 225, 0xC0221},
           {"Brightness Down", 232, 0xC0070}, {"Brightness Up", 233, 0xC006F}, {"Sleep", 150, 0x10082},
       }) {
    EXPECT_EQ(usageOfXKeyCode(c.x_key_code), std::optional<std::uint32_t>(c.usage)) << c.name;
  }
}

TEST(KeyUsage, CodesWithoutAKeySendNothing) {
  for (const std::uint32_t code : {0u, 7u, 8u, 92u, 120u, 255u, 0x10000u}) {
    EXPECT_EQ(usageOfXKeyCode(code), std::nullopt) << code;
  }
}

// The sharer turns keyboard usages back into evdev codes: every keyboard key of the viewer's table arrives as
// the key it left as, and every key the sharer can press has a code here that sends it.
TEST(KeyUsage, AgreesWithTheSharersKeyboardTable) {
  for (std::uint32_t evdev = 0; evdev < 248; ++evdev) {
    const auto usage = usageOfEvdev(evdev);
    if (!usage || (*usage >> 16) != 7) continue;
    const auto back = platform::usage_to_evdev(*usage);
    if (back) {
      EXPECT_EQ(*back, evdev) << std::hex << *usage;
    }
  }
  for (std::uint32_t id = 0; id < 0x100; ++id) {
    const auto evdev = platform::usage_to_evdev(0x70000 | id);
    if (!evdev || id == 0x32) continue;  // the ISO backslash leaves as the ANSI one, the same key
    EXPECT_EQ(usageOfEvdev(*evdev), std::optional<std::uint32_t>(0x70000 | id)) << std::hex << id;
  }
}

// The calls the control surface makes for a run of input; every call is preceded by a note of activity.
TEST(ControlInput, SendsEachEventAsItsCallsAfterNotingActivity) {
  const QSizeF size(400, 200);
  FakeJoiningHandle joining;
  ControlInput input(joining);

  // A left click: exactly two button calls, each with its own position, and no moves.
  input.mouse({100, 100}, size, 1);
  input.mouse({200, 50}, size, 0);
  EXPECT_EQ(joining.take(), QStringList({"activity", "button PointerButton.left down 0.25 0.5", "activity",
                                         "button PointerButton.left up 0.5 0.25"}));

  // Right pressed while left is held, then a move with both held.
  input.mouse({0, 0}, size, 1);
  input.mouse({0, 0}, size, 3);
  input.mouse({400, 200}, size, 3);
  EXPECT_EQ(joining.take(), QStringList({"activity", "button PointerButton.left down 0 0", "activity",
                                         "button PointerButton.right down 0 0", "activity", "move 1 1"}));
  input.mouse({0, 0}, size, 0);
  joining.take();

  // The back button sends nothing; the next move with the same buttons is a move.
  input.mouse({40, 20}, size, 8);
  EXPECT_EQ(joining.take(), QStringList());
  input.mouse({40, 20}, size, 8);
  EXPECT_EQ(joining.take(), QStringList({"activity", "move 0.1 0.1"}));

  // A picture without area drops the event, and the buttons it carried are not remembered.
  input.mouse({1, 1}, QSizeF(0, 200), 9);
  input.touch(api::TouchKind::down, {1, 1}, QSizeF(400, 0));
  EXPECT_EQ(joining.take(), QStringList());
  input.mouse({40, 20}, size, 8);
  EXPECT_EQ(joining.take(), QStringList({"activity", "move 0.1 0.1"}));

  input.touch(api::TouchKind::down, {100, 50}, size);
  input.touch(api::TouchKind::move, {500, 50}, size);
  input.touch(api::TouchKind::up, {100, 50}, size);
  input.touch(api::TouchKind::cancel, {100, 50}, size);
  EXPECT_EQ(joining.take(), QStringList({"activity", "touch TouchKind.down 0.25 0.25", "activity",
                                         "touch TouchKind.move 1 0.25", "activity", "touch TouchKind.up 0.25 0.25",
                                         "activity", "touch TouchKind.cancel 0.25 0.25"}));

  input.wheel({0, -120}, 1.2);
  input.wheel({0, 120000}, 1.2);
  EXPECT_EQ(joining.take(), QStringList({"activity", "wheel 0 -144", "activity", "wheel 0 12000"}));

  // A held key repeats its press and is released once; an unknown key sends nothing.
  input.key(38, true);
  input.key(38, true);
  input.key(38, false);
  input.key(255, true);
  EXPECT_EQ(joining.take(), QStringList({"activity", "key 0x70004 down", "activity", "key 0x70004 down", "activity",
                                         "key 0x70004 up"}));

  input.nextLanguage();
  EXPECT_EQ(joining.take(), QStringList({"activity", "system key SystemKey.nextLanguage"}));
}

// A switch of the local keyboard language goes to the sharer only under every condition at once.
TEST(ControlRules, ALanguageSwitchIsForwardedOnlyWhenFocusedInFrontAndSettled) {
  using std::chrono::microseconds;
  struct Case {
    bool allowed, in_front, focused;
    std::optional<microseconds> since_front;
    bool forwarded;
  };
  for (const Case& c : std::initializer_list<Case>{
           {true, true, true, std::nullopt, true},
           {true, true, true, microseconds(500'000), true},
           {true, true, true, microseconds(499'999), false},
           {true, true, true, microseconds(0), false},
           {false, true, true, std::nullopt, false},
           {true, false, true, microseconds(900'000), false},
           {true, true, false, microseconds(900'000), false},
       }) {
    EXPECT_EQ(forwardsLanguage(c.allowed, c.in_front, c.focused, c.since_front), c.forwarded)
        << c.allowed << c.in_front << c.focused << (c.since_front ? c.since_front->count() : -1);
  }
}

}  // namespace
}  // namespace varno::app
