#include "varno/platform/input_injection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "x11_test_client.h"
#include "xvfb.h"

namespace varno::platform {
namespace {

using namespace input_event;
using test_support::SeenEvent;
using test_support::TestWindow;
using test_support::Xvfb;

TEST(UsageToEvdev, KeyboardPageOnly) {
  struct Case {
    std::uint32_t usage;
    std::optional<std::uint16_t> code;
  };
  const Case cases[] = {{0x70004, 30},  {0x7001E, 2},   {0x70027, 11},  {0x70028, 28},  {0x70029, 1},
                        {0x7002C, 57},  {0x70031, 43},  {0x70032, 43},  {0x70039, 58},  {0x7003A, 59},
                        {0x70045, 88},  {0x70046, 99},  {0x70047, 70},  {0x70048, {}},  {0x70049, 110},
                        {0x7004F, 106}, {0x70053, 69},  {0x70058, 96},  {0x70063, 83},  {0x70064, 86},
                        {0x70065, 127}, {0x70066, {}},  {0x700E0, 29},  {0x700E3, 125}, {0x700E7, 126},
                        {0x700E8, {}},  {0x0C00E2, {}}, {0x00004, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.usage);
    EXPECT_EQ(usage_to_evdev(c.usage), c.code);
  }
}

class XTestInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    x.emplace(Xvfb::start());
    ASSERT_TRUE(*x) << "Xvfb did not start";
    window.emplace((*x)->name());
    ASSERT_TRUE(window->ok());
  }

  std::unique_ptr<InputInjector> injector(CapturedDisplay captured = {}) {
    auto i = xtest_injector((*x)->name(), std::move(captured));
    EXPECT_TRUE(i) << (i ? "" : text(i.error()));
    return i ? std::move(*i) : nullptr;
  }

  std::optional<std::optional<Xvfb>> x;
  std::optional<TestWindow> window;
};

TEST_F(XTestInjection, PointerLandsOnTheCapturedDisplay) {
  std::optional<DisplayArea> captured;
  auto in = injector([&] { return captured; });
  ASSERT_TRUE(in);
  struct Case {
    const char* name;
    std::optional<DisplayArea> captured;
    float x, y;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {"primary, centre", std::nullopt, 0.5f, 0.5f, {960, 540}},
      {"primary, corner", std::nullopt, 1.0f, 1.0f, {1919, 1079}},
      {"second display, left edge", DisplayArea{960, 0, 960, 1080, 2}, 0.0f, 0.0f, {960, 0}},
      {"second display, beyond the edge", DisplayArea{960, 0, 960, 1080, 2}, 1.5f, 1.0f, {1919, 1079}},
      {"not a number", DisplayArea{960, 0, 960, 1080, 2}, std::nanf(""), 0.0f, {960, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    captured = c.captured;
    in->inject(Move{c.x, c.y});
    // The injector's connection and the window's are served apart: wait until the move was taken.
    auto at = window->pointer();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (at != c.expected && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      at = window->pointer();
    }
    EXPECT_EQ(at, c.expected);
  }
}

TEST_F(XTestInjection, ButtonsWheelsAndKeysReachTheFocusedWindow) {
  auto in = injector();
  ASSERT_TRUE(in);
  in->inject(Button{0, true, 0.25f, 0.25f});
  in->inject(Button{0, false, 0.25f, 0.25f});
  in->inject(Button{1, true, 0.25f, 0.25f});
  in->inject(Button{1, false, 0.25f, 0.25f});
  in->inject(Wheel{0, 240});
  in->inject(Wheel{-60, -60});  // half a notch left, half a notch down: nothing yet
  in->inject(Wheel{-60, -60});
  in->inject(Key{true, 0x70004});
  in->inject(Key{false, 0x70004});
  in->inject(Key{true, 0x70048});  // Pause is not mapped
  in->inject(Key{true, 0xC00E2});  // another page
  const auto seen = window->events(12);
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {
      {XCB_BUTTON_PRESS, 1}, {XCB_BUTTON_RELEASE, 1}, {XCB_BUTTON_PRESS, 3}, {XCB_BUTTON_RELEASE, 3},
      {XCB_BUTTON_PRESS, 4}, {XCB_BUTTON_RELEASE, 4}, {XCB_BUTTON_PRESS, 4}, {XCB_BUTTON_RELEASE, 4},
      {XCB_BUTTON_PRESS, 5}, {XCB_BUTTON_RELEASE, 5}, {XCB_BUTTON_PRESS, 6}, {XCB_BUTTON_RELEASE, 6},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].type, expected[i].first);
    EXPECT_EQ(seen[i].detail, expected[i].second);
  }
  const auto keys = window->events(3, std::chrono::milliseconds(300));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, XCB_KEY_PRESS);
  EXPECT_EQ(keys[0].detail, 38);
  EXPECT_EQ(keys[0].keysym, 'a');
  EXPECT_EQ(keys[1].type, XCB_KEY_RELEASE);
}

TEST_F(XTestInjection, TypedUnitsArriveAsTheirCharacters) {
  auto in = injector();
  ASSERT_TRUE(in);
  // "Aé€" and U+1F600 as a surrogate pair; a lone low surrogate types nothing.
  for (std::uint16_t unit : {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDC00}) in->inject(Text{unit});
  const auto seen = window->events(8);
  std::vector<std::uint32_t> typed;
  for (const auto& e : seen)
    if (e.type == XCB_KEY_PRESS) typed.push_back(e.keysym);
  EXPECT_EQ(typed, (std::vector<std::uint32_t>{'A', 0xE9, 0x010020AC, 0x0101F600}));
}

TEST_F(XTestInjection, ReleaseAllLetsGoOfHeldKeysAndButtons) {
  auto in = injector();
  ASSERT_TRUE(in);
  in->inject(Key{true, 0x70004});
  in->inject(Key{true, 0x700E1});
  in->inject(Button{0, true, 0.5f, 0.5f});
  ASSERT_EQ(window->events(3).size(), 3u);
  in.reset();  // dropping the injector releases everything
  auto released = window->events(3);
  ASSERT_EQ(released.size(), 3u);
  std::multiset<std::pair<int, int>> got;
  for (const auto& e : released) got.insert({e.type, e.detail});
  EXPECT_EQ(got, (std::multiset<std::pair<int, int>>{
                     {XCB_KEY_RELEASE, 38}, {XCB_KEY_RELEASE, 50}, {XCB_BUTTON_RELEASE, 1}}));
}

}  // namespace
}  // namespace varno::platform
