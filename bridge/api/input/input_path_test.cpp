// The viewer's input through a session's input channel to the sharer's X display.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "api/input/input_receiver.h"
#include "api/input/input_state.h"
#include "api/testing/session_ends_test_support.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"
#include "x11_test_client.h"
#include "xvfb.h"

namespace varno::input {
namespace {

namespace net = boost::asio;
namespace v1 = share::v1;
using namespace std::chrono_literals;
using platform::test_support::SeenEvent;
using platform::test_support::TestWindow;
using platform::test_support::Xvfb;

constexpr int width = 640;
constexpr int height = 480;

class InputPath : public ::testing::Test {
 protected:
  void SetUp() override {
    x.emplace(Xvfb::start(width, height));
    ASSERT_TRUE(*x) << "Xvfb did not start";
    window.emplace((*x)->name());
    ASSERT_TRUE(window->ok());
    auto injector = platform::xtest_injector((*x)->name(), {});
    ASSERT_TRUE(injector) << platform::text(injector.error());
    sharer_tasks.spawn(receive_input(peers.sharer_channels, true, {std::move(*injector), nullptr}));
    ASSERT_TRUE(peers.run(state->open_channel(*peers.viewer, viewer_tasks)).has_value());
  }

  std::vector<std::pair<int, int>> events(std::size_t count) {
    std::vector<std::pair<int, int>> out;
    for (const SeenEvent& e : window->events(count, 20s))
      out.emplace_back(e.type, e.type == XCB_KEY_PRESS || e.type == XCB_KEY_RELEASE ? e.keysym : e.detail);
    return out;
  }

  test::SessionEnds peers;
  std::optional<std::optional<Xvfb>> x;
  std::optional<TestWindow> window;
  async::TaskGroup sharer_tasks{peers.io.get_executor()};
  async::TaskGroup viewer_tasks{peers.io.get_executor()};
  std::shared_ptr<InputState> state = InputState::make(false);
};

TEST_F(InputPath, PointerKeysWheelAndTextReachTheDesktop) {
  state->send_mouse_move(0.5f, 0.5f);
  const std::pair<int, int> middle{static_cast<int>(std::lround((width - 1) * 0.5)),
                                   static_cast<int>(std::lround((height - 1) * 0.5))};
  for (int i = 0; i < 2000 && window->pointer() != middle; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(window->pointer(), middle);

  state->send_mouse_button(api::PointerButton::right, true, 0.5f, 0.5f);
  state->send_mouse_button(api::PointerButton::right, false, 0.5f, 0.5f);
  state->send_keyboard(0x70004, true);
  state->send_keyboard(0x70004, false);
  state->send_text("a\n");  // a line feed drops the whole text
  state->send_text("€");    // not on the keyboard map
  state->send_wheel(0, 120);
  state->send_wheel(0, 12001);  // too far: dropped
  state->send_key(api::SystemKey::back);  // means nothing here
  state->send_mouse_move(1.5f, 0.5f);     // outside the picture: dropped
  state->send_keyboard(0x70005, true);
  EXPECT_EQ(events(9), (std::vector<std::pair<int, int>>{{XCB_BUTTON_PRESS, 3},
                                                         {XCB_BUTTON_RELEASE, 3},
                                                         {XCB_KEY_PRESS, 'a'},
                                                         {XCB_KEY_RELEASE, 'a'},
                                                         {XCB_KEY_PRESS, 0x010020AC},
                                                         {XCB_KEY_RELEASE, 0x010020AC},
                                                         {XCB_BUTTON_PRESS, 4},
                                                         {XCB_BUTTON_RELEASE, 4},
                                                         {XCB_KEY_PRESS, 'b'}}));
  EXPECT_EQ(window->pointer(), middle);
}

TEST_F(InputPath, WhatIsHeldIsReleasedWhenTheViewerGoes) {
  state->send_keyboard(0x700E1, true);
  state->send_mouse_button(api::PointerButton::left, true, 0.25f, 0.25f);
  ASSERT_EQ(events(2).size(), 2u);
  // The viewer's sender ends with its group, which closes the channel.
  viewer_tasks.stop();
  const auto released = events(2);
  EXPECT_EQ(std::multiset(released.begin(), released.end()),
            (std::multiset<std::pair<int, int>>{{XCB_KEY_RELEASE, 0xFFE1}, {XCB_BUTTON_RELEASE, 1}}));
}

TEST_F(InputPath, WhatIsHeldIsReleasedWhenTheReceiverIsStopped) {
  state->send_keyboard(0x700E0, true);
  ASSERT_EQ(events(1).size(), 1u);
  sharer_tasks.stop();
  EXPECT_EQ(events(1), (std::vector<std::pair<int, int>>{{XCB_KEY_RELEASE, 0xFFE3}}));
}

// An injector that counts what it is given.
struct CountingInjector : platform::InputInjector {
  explicit CountingInjector(std::shared_ptr<std::pair<int, int>> counts) : counts(std::move(counts)) {}
  void inject(const platform::InputEvent&) override { ++counts->first; }
  void release_all() override { ++counts->second; }
  std::shared_ptr<std::pair<int, int>> counts;  // events injected, releases
};

TEST(InputReceiver, WithoutControlEveryMessageIsReadAndDropped) {
  for (bool control : {false, true}) {
    SCOPED_TRACE(control);
    test::SessionEnds peers;
    async::TaskGroup tasks(peers.io.get_executor());
    auto state = InputState::make(false);
    ASSERT_TRUE(peers.run(state->open_channel(*peers.viewer, tasks)).has_value());
    state->send_keyboard(0x70004, true);
    state->send_mouse_move(0.5f, 0.5f);
    // Dropping the state ends its sender once the queue is written, which ends the channel.
    state.reset();
    auto counts = std::make_shared<std::pair<int, int>>(0, 0);
    peers.run(receive_input(peers.sharer_channels, control, {std::make_unique<CountingInjector>(counts), nullptr}));
    EXPECT_EQ(counts->first, control ? 2 : 0);
    EXPECT_EQ(counts->second, 1);
  }
}

// The viewer's messages as the sharer reads them off the channel.
TEST(InputState, QueuesTheMessagesOfTheJoinHandlesInputFunctions) {
  test::SessionEnds peers;
  async::TaskGroup tasks(peers.io.get_executor());
  auto state = InputState::make(false);
  state->send_mouse_move(0.1f, 0.1f);  // no channel yet: dropped
  ASSERT_TRUE(peers.run(state->open_channel(*peers.viewer, tasks)).has_value());
  state->send_mouse_button(api::PointerButton::right, true, 0.5f, 0.5f);
  state->send_touch(api::TouchKind::cancel, 0.0f, 1.0f);
  state->send_keyboard(0x700E3, true);
  state->send_keyboard(0x70004, true);
  state->set_keyboard_active(false);  // releases what is held, in press order
  state->send_key(api::SystemKey::ctrlAltDel);
  const auto read = peers.run([&]() -> net::awaitable<std::vector<std::string>> {
    auto accepting = peers.sharer_channels->accept(secure::input_channel);
    auto accepted = co_await std::move(accepting);
    if (!accepted) co_return std::vector<std::string>{"no channel"};
    auto channel = std::move(*accepted).into_reader();
    std::vector<std::string> out;
    for (int i = 0; i < 7; ++i) {
      auto reading = channel.read_message<v1::InputMessage>(secure::input_message_limit);
      auto message = co_await std::move(reading);
      out.push_back(message ? message->ShortDebugString() : "failed");
    }
    co_return out;
  }());
  EXPECT_EQ(read, (std::vector<std::string>{"mouse { action: 2 button: 2 x: 0.5 y: 0.5 }",
                                            "touch { action: 4 y: 1 }",
                                            "key { usb_hid: 458979 down: true }",
                                            "key { usb_hid: 458756 down: true }",
                                            "key { usb_hid: 458979 }",
                                            "key { usb_hid: 458756 }",
                                            "global_action { key: 5 }"}));
}

}  // namespace
}  // namespace varno::input
