#include "api/clipboard/clipboard_sync.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "api/clipboard/clipboard_reader.h"
#include "api/clipboard/clipboard_switch.h"
#include "api/testing/session_ends_test_support.h"
#include "async/clock.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "memory_clipboard.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::clipboard {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

using platform::testing::MemoryClipboard;

// Following runs on the viewer's end; the test plays the sharer with the bare clipboard channel.
class ClipboardFollowing : public ::testing::Test {
 protected:
  void SetUp() override {
    clipboard->copy("already there");
    writer = std::make_shared<ClipboardWriter>(*peers.viewer, gate);
    sync = ClipboardSync::start(peers.io.get_executor(),
                                {writer, peers.viewer_channels, gate, clipboard, std::chrono::milliseconds(5)});
  }
  void TearDown() override {
    if (sync) EXPECT_TRUE(peers.run(sync->stop_and_wait(std::chrono::minutes(1))));
    incoming.reset();
    outgoing.reset();
  }

  // The next text that following sent; the channel is taken at the first call.
  std::string next_sent() {
    return peers.run([this]() -> net::awaitable<std::string> {
      if (!incoming) {
        auto accepting = peers.sharer_channels->accept(secure::clipboard_channel);
        auto accepted = co_await std::move(accepting);
        EXPECT_TRUE(accepted.has_value());
        if (!accepted) co_return "";
        incoming.emplace(std::move(*accepted).into_reader());
      }
      auto reading = incoming->read_message<share::v1::ClipboardText>(secure::clipboard_message_limit);
      auto message = co_await std::move(reading);
      EXPECT_TRUE(message.has_value());
      co_return message ? message->text() : "";
    }());
  }

  void send_to_viewer(std::string text) {
    peers.run([this, text]() -> net::awaitable<void> {
      if (!outgoing) {
        auto opening = secure::SecureChannel::open(*peers.sharer, secure::clipboard_channel);
        auto opened = co_await std::move(opening);
        EXPECT_TRUE(opened.has_value());
        outgoing.emplace(std::move(*opened).into_writer());
      }
      share::v1::ClipboardText message;
      message.set_text(text);
      auto writing = outgoing->write(share::encode_length_delimited(message));
      EXPECT_TRUE((co_await std::move(writing)).has_value());
    }());
  }

  // Waits until following has written `count` texts on the viewer's clipboard.
  // Runs the session until following has taken a whole look at the clipboard after this call: the second look
  // from now began after the first had ended.
  void following_looked() {
    const int before = clipboard->looks();
    peers.run([this, before]() -> net::awaitable<void> {
      while (clipboard->looks() < before + 2) co_await async::sleep_for(1ms);
    }());
  }

  // Lets every task on the runtime go on until it waits for something new. Everything here runs on the one runtime
  // thread and the in-memory link only hands work on from one handler to the next, so a text already written
  // has been read and judged once the handlers queued before each of these turns have run.
  void settled() {
    peers.run([]() -> net::awaitable<void> {
      for (int turn = 0; turn < 200; ++turn) {
        auto next_turn = net::post(co_await net::this_coro::executor, net::use_awaitable);
        co_await std::move(next_turn);
      }
    }());
  }

  std::vector<std::string> written(std::size_t count) {
    for (int i = 0; i < 6000 && clipboard->written().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return clipboard->written();
  }

  test::SessionEnds peers;
  session::ClipboardGate gate{true, true, true};
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::shared_ptr<ClipboardWriter> writer;
  std::unique_ptr<ClipboardSync> sync;
  std::optional<secure::MessageReader> incoming;
  std::optional<secure::RecordWriter> outgoing;
};

TEST_F(ClipboardFollowing, NewCopiesAreSentOnceEachAndNothingOlder) {
  clipboard->copy("A");
  EXPECT_EQ(next_sent(), "A");
  clipboard->copy("A");  // the same text again
  clipboard->copy(std::nullopt);  // a picture only
  clipboard->copy("");
  clipboard->copy("B");
  EXPECT_EQ(next_sent(), "B");
  clipboard->copy("A");
  EXPECT_EQ(next_sent(), "A");
}

TEST_F(ClipboardFollowing, PeerTextsReachTheClipboardAndAreNotSentBack) {
  send_to_viewer("from the sharer");
  EXPECT_EQ(written(1), std::vector<std::string>{"from the sharer"});
  // Copying the same bytes here is no new text either.
  clipboard->copy("from the sharer");
  clipboard->copy("mine");
  EXPECT_EQ(next_sent(), "mine");
  send_to_viewer("");  // ignored
  send_to_viewer("second");
  EXPECT_EQ(written(2), (std::vector<std::string>{"from the sharer", "second"}));
}

TEST_F(ClipboardFollowing, ACopyMadeRightAfterAPeerTextIsStillSent) {
  clipboard->copy_after_next_set("mine");
  send_to_viewer("from the sharer");
  EXPECT_EQ(next_sent(), "mine");
}

TEST_F(ClipboardFollowing, TheLimitIsOneMebibyteEachWay) {
  const std::string largest(1'048'576, 'x');
  clipboard->copy(largest + "y");
  clipboard->copy(largest);
  EXPECT_EQ(next_sent().size(), largest.size());
  send_to_viewer(largest);
  EXPECT_EQ(written(1).at(0).size(), largest.size());
  // A peer that sends more ends reception: what follows is not applied.
  send_to_viewer(largest + "y");
  send_to_viewer("after");
  clipboard->copy("marker");
  EXPECT_EQ(next_sent(), "marker");
  EXPECT_EQ(clipboard->written().size(), 1u);
}

TEST_F(ClipboardFollowing, AClosedGateDropsCopiesAndPeerTexts) {
  gate.set_open(false);
  clipboard->copy("while closed");
  following_looked();
  send_to_viewer("dropped");
  EXPECT_EQ(peers.run(writer->send("by hand")), api::ClipboardSendStatus::notOpen);
  settled();
  gate.set_open(true);
  send_to_viewer("kept");
  EXPECT_EQ(written(1), std::vector<std::string>{"kept"});
  // The copy made while closed was seen then, and is not sent now that the gate is open.
  clipboard->copy("after");
  EXPECT_EQ(next_sent(), "after");
}

TEST_F(ClipboardFollowing, StoppingEndsBothTasks) {
  EXPECT_TRUE(peers.run(sync->stop_and_wait(std::chrono::minutes(1))));
  send_to_viewer("too late");
  clipboard->copy("too late");
  // Only a send by hand goes out now.
  EXPECT_EQ(peers.run(writer->send("by hand")), api::ClipboardSendStatus::sent);
  EXPECT_EQ(next_sent(), "by hand");
  EXPECT_TRUE(clipboard->written().empty());
}

TEST(ClipboardReader, AnswersTheNextOpenNonEmptyText) {
  test::SessionEnds peers;
  session::ClipboardGate gate{true, true, false};
  ClipboardReader reader(peers.sharer_channels, gate);
  ClipboardWriter writer(*peers.viewer, gate);
  gate.set_open(true);
  EXPECT_EQ(peers.run(writer.send(std::string(1'048'577, 'z'))), api::ClipboardSendStatus::tooLong);
  EXPECT_EQ(peers.run(writer.send("")), api::ClipboardSendStatus::sent);
  EXPECT_EQ(peers.run(writer.send("one")), api::ClipboardSendStatus::sent);
  EXPECT_EQ(peers.run(reader.next_peer_text()), std::optional<std::string>("one"));
  EXPECT_EQ(peers.run(writer.send("two")), api::ClipboardSendStatus::sent);
  EXPECT_EQ(peers.run(reader.next_peer_text()), std::optional<std::string>("two"));
}

TEST(ClipboardSwitch, AnnouncesEverySwitchThatTheSessionAllows) {
  test::ChannelPeers peers;
  auto opened = peers.run(secure::SecureChannel::open(peers.sharer(), secure::control_channel));
  ASSERT_TRUE(opened.has_value());
  auto control = std::make_shared<secure::SharedControlSender>(std::move(*opened).into_writer());
  auto accepted = peers.run(secure::SecureChannel::accept(peers.viewer()));
  ASSERT_TRUE(accepted.has_value());
  secure::MessageReader viewer_side = std::move(*accepted).into_reader();

  session::ClipboardGate view_only{false, true, true};
  EXPECT_EQ(peers.run(switch_following(view_only, control, true)), false);
  session::ClipboardGate gate{true, true, false};
  EXPECT_EQ(peers.run(switch_following(gate, control, true)), true);
  EXPECT_TRUE(gate.is_open());
  EXPECT_EQ(peers.run(switch_following(gate, control, false)), false);
  EXPECT_EQ(peers.run(switch_following(gate, control, false)), false);
  for (bool enabled : {true, false, false}) {
    auto message = peers.run(viewer_side.read_message<share::v1::ControlMessage>(secure::control_message_limit));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->clipboard_changed().enabled(), enabled);
  }
}

}  // namespace
}  // namespace varno::clipboard
