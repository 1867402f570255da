#include "viewer/viewer_video_select.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "async/wake.h"
#include "async/testing/sim_clock.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/secure/testing/paired_sessions.h"

namespace varno::viewer {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using varno::test::ChannelPeers;

wire::Bytes text(std::string_view s) { return wire::Bytes(s.begin(), s.end()); }

struct SelectPeers {
  SelectPeers() : idle(std::make_shared<media::VideoIdleQueue>()) {}

  VideoSelected select() { return p.run(viewer_video_select(p.viewer(), idle, timer, rest)); }

  ChannelPeers p;
  std::shared_ptr<media::VideoIdleQueue> idle;
  // Far enough ahead not to tick during a test, unless a test moves it.
  PeriodicTimer timer{std::make_shared<async::SteadyClock>(), 10ms, std::chrono::steady_clock::now() + 1h};
  std::optional<TimerRest> rest;
};

TEST(ViewerVideoSelect, PassesOverDatagramsThatDoNotOpenOrNameNoChannel) {
  SelectPeers s;
  auto channel_0 = s.p.sharer_session->seal_message_record(0, text("zero"));
  auto channel_12 = s.p.sharer_session->seal_message_record(12, text("twelve"));
  ASSERT_TRUE(channel_0 && channel_12);
  for (const wire::Bytes& datagram : {wire::Bytes{1, 2, 3}, *channel_0, *channel_12}) {
    ASSERT_TRUE(s.p.run(s.p.sharer_link->send_datagram(datagram)).has_value());
  }
  ASSERT_TRUE(s.p.run(s.p.sharer().send_datagram(secure::video_piece_channel, text("piece"))).has_value());
  auto selected = s.select();
  ASSERT_TRUE(std::holds_alternative<secure::MessageRecord>(selected));
  EXPECT_EQ(std::get<secure::MessageRecord>(selected).channel, secure::video_piece_channel);
  EXPECT_EQ(std::get<secure::MessageRecord>(selected).payload, text("piece"));
}

TEST(ViewerVideoSelect, GivesIdleValuesTicksAndTheLinksFailure) {
  SelectPeers s;
  ASSERT_TRUE(s.idle->try_push(41));
  auto idle = s.select();
  ASSERT_TRUE(std::holds_alternative<VideoIdleFrame>(idle));
  EXPECT_EQ(std::get<VideoIdleFrame>(idle).frame_id, 41u);

  const auto due = std::chrono::steady_clock::now();
  s.timer.next = due;
  auto tick = s.select();
  ASSERT_TRUE(std::holds_alternative<VideoTick>(tick));
  EXPECT_EQ(std::get<VideoTick>(tick).at, due);
  EXPECT_GT(s.timer.next, due);

  // Far ahead again, so that a slow machine sees no second tick before the failure.
  s.timer.next = std::chrono::steady_clock::now() + 1h;
  s.p.viewer_link->close();
  EXPECT_TRUE(std::holds_alternative<secure::SecureError>(s.select()));
}

// While the timer rests, a tick that is due on the clock does not come; a notification of the rest's wake, before
// or during the select, gives one at once and starts a period from there.
TEST(ViewerVideoSelect, RestingTimerTicksOnlyOnItsWake) {
  SelectPeers s;
  auto wake = std::make_shared<async::Wake>();
  s.timer.next = std::chrono::steady_clock::now() - 1s;
  s.rest = TimerRest{wake, wake->changes()};
  ASSERT_TRUE(s.p.run(s.p.sharer().send_datagram(secure::changed_blocks_channel, text("bits"))).has_value());
  EXPECT_TRUE(std::holds_alternative<secure::MessageRecord>(s.select()));

  for (bool during : {false, true}) {
    SCOPED_TRACE(during ? "notified during the select" : "notified before the select");
    s.rest = TimerRest{wake, wake->changes()};
    if (during)
      net::post(s.p.io, [wake] { wake->notify_one(); });
    else
      wake->notify_one();
    const auto before = std::chrono::steady_clock::now();
    auto tick = s.select();
    ASSERT_TRUE(std::holds_alternative<VideoTick>(tick));
    EXPECT_GE(std::get<VideoTick>(tick).at, before);
    EXPECT_EQ(s.timer.next, std::get<VideoTick>(tick).at + s.timer.period);
  }
}

TEST(ViewerVideoSelect, WorksOnWithTheIdleQueueClosed) {
  SelectPeers s;
  s.idle->close();
  ASSERT_TRUE(s.p.run(s.p.sharer().send_datagram(secure::changed_blocks_channel, text("bits"))).has_value());
  auto datagram = s.select();
  ASSERT_TRUE(std::holds_alternative<secure::MessageRecord>(datagram));
  EXPECT_EQ(std::get<secure::MessageRecord>(datagram).channel, secure::changed_blocks_channel);

  s.timer.next = std::chrono::steady_clock::now() + 20ms;
  EXPECT_TRUE(std::holds_alternative<VideoTick>(s.select()));
}

// A link that hands each datagram to the read waiting for it as it arrives, and that read gives it even when it
// was stopped meanwhile: so a QUIC read does that took its datagram on the connection's strand before its
// cancellation got there. Used on one thread.
class HandOverLink final : public transport::MediaLink {
 public:
  void deliver(wire::Bytes datagram) {
    if (waiting_.empty()) {
      queued_.push_back(std::move(datagram));
      return;
    }
    auto read = std::move(waiting_.front());
    waiting_.pop_front();
    read->given = std::move(datagram);
    read->came.notify_one();
  }

  net::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() override {
    if (!queued_.empty()) {
      wire::Bytes datagram = std::move(queued_.front());
      queued_.pop_front();
      co_return datagram;
    }
    auto read = std::make_shared<Read>();
    waiting_.push_back(read);
    auto came = read->came.wait_until([read] { return read->given.has_value(); });
    try {
      co_await std::move(came);
    } catch (const boost::system::system_error&) {
      std::erase(waiting_, read);
      if (!read->given) throw;
    }
    co_return std::move(*read->given);
  }
  net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> open_stream() override {
    co_return std::unexpected(none());
  }
  net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> accept_stream() override {
    co_return std::unexpected(none());
  }
  net::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView) override { co_return std::unexpected(none()); }
  std::size_t max_datagram_size() const override { return 1200; }
  std::size_t queued_datagram_bytes() const override { return 0; }
  // These tests end the selection through its own inputs, never by closing the link.
  void close() override {}

 private:
  struct Read {
    std::optional<wire::Bytes> given;
    async::Wake came;
  };

  static wire::IoError none() { return wire::IoError{wire::IoErrorKind::Other, "this link only receives datagrams"}; }

  std::deque<std::shared_ptr<Read>> waiting_;
  std::deque<wire::Bytes> queued_;
};

// A datagram that comes at the very instant of the select's other event: that event wins the race inside the
// select, while the link has already handed the datagram to the read that the race then stops. The datagram
// must still come out, and the other event after it.
TEST(ViewerVideoSelect, KeepsADatagramThatCameWithAnotherEvent) {
  enum class Other { tick, idle, wake };
  struct Case {
    const char* name;
    Other other;
  };
  for (const Case c : {Case{"tick", Other::tick}, Case{"idle value", Other::idle}, Case{"resting timer's wake", Other::wake}}) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto clock = std::make_shared<test::SimClock>(io);
    auto link = std::make_shared<HandOverLink>();
    auto sessions = test::paired_sessions("join-select");
    auto idle = std::make_shared<media::VideoIdleQueue>();
    auto record = sessions.sharer->seal_message_record(secure::video_piece_channel, text("piece"));
    ASSERT_TRUE(record);
    const auto at = clock->now() + 10ms;
    PeriodicTimer timer{clock, 10ms, c.other == Other::tick ? at : at + 1h};
    auto wake = std::make_shared<async::Wake>();
    std::optional<TimerRest> rest;
    if (c.other == Other::wake) rest = TimerRest{wake, wake->changes()};

    net::co_spawn(
        io,
        [](std::shared_ptr<test::SimClock> clock, async::Clock::time_point at, std::shared_ptr<HandOverLink> link,
           wire::Bytes record, std::shared_ptr<media::VideoIdleQueue> idle, std::shared_ptr<async::Wake> wake,
           Other other) -> net::awaitable<void> {
          auto until = clock->sleep_until(at);
          co_await std::move(until);
          if (other == Other::idle) EXPECT_TRUE(idle->try_push(7));
          if (other == Other::wake) wake->notify_one();
          link->deliver(std::move(record));
        }(clock, at, link, *record, idle, wake, c.other),
        net::detached);
    std::vector<VideoSelected> got;
    net::co_spawn(
        io,
        [](secure::SecureConnection viewer, std::shared_ptr<media::VideoIdleQueue> idle, PeriodicTimer& timer,
           std::optional<TimerRest> rest, std::vector<VideoSelected>& got) -> net::awaitable<void> {
          for (int i = 0; i < 2; ++i) {
            auto selecting = viewer_video_select(viewer, idle, timer, rest);
            got.push_back(co_await std::move(selecting));
          }
        }(secure::SecureConnection(link, sessions.viewer), idle, timer, rest, got),
        net::detached);
    clock->run_for(1s);

    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<secure::MessageRecord>(got[0]));
    EXPECT_EQ(std::get<secure::MessageRecord>(got[0]).payload, text("piece"));
    EXPECT_TRUE(c.other == Other::idle ? std::holds_alternative<VideoIdleFrame>(got[1])
                                       : std::holds_alternative<VideoTick>(got[1]));
  }
}

}  // namespace
}  // namespace varno::viewer
