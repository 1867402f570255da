#include "host/video_sender.h"

#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <string_view>

#include "async/testing/sim_clock.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/video/piece_header.h"
#include "caught_exceptions.h"

namespace varno::host {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using namespace std::chrono_literals;
using test::ChannelPeers;

// A sender on the sharer's side of two in-memory peers; the test reads what reaches the viewer. The sender's
// clock is simulated: time stands still unless the test moves it, so no window or pause passes behind its back.
class SenderTest : public testing::Test {
 protected:
  explicit SenderTest(std::size_t max_datagram = 1200) : p(max_datagram) {}

  void SetUp() override {
    auto opened = p.run(secure::SecureChannel::open(p.sharer(), secure::control_channel));
    ASSERT_TRUE(opened);
    auto accepted = p.run(secure::SecureChannel::accept(p.viewer()));
    ASSERT_TRUE(accepted);
    control_reader.emplace(std::move(*accepted).into_reader());
    control_sender = std::make_shared<secure::SharedControlSender>(std::move(*opened).into_writer());
    VideoSenderWiring parts{frames,
                           p.sharer(),
                           control_sender,
                           std::make_shared<RefineTileQueue>(),
                           resends,
                           inputs,
                           keyframe_wanted,
                           picture_control,
                           pace_limit,
                           clock,
                           [this] { ++pictures_sent; }};
    net::co_spawn(p.io, run_video_sender(std::move(parts)),
                  [this](std::exception_ptr, std::expected<void, secure::SecureError> r) { result = std::move(r); });
  }

  // The next datagram that reaches the viewer within the wait, or nothing.
  std::optional<secure::MessageRecord> datagram(std::chrono::milliseconds wait = 30s) {
    return p.run([](secure::SecureConnection viewer,
                    std::chrono::milliseconds wait) -> net::awaitable<std::optional<secure::MessageRecord>> {
      net::steady_timer timer(co_await net::this_coro::executor, wait);
      auto r = co_await (viewer.receive_datagram() || timer.async_wait(net::use_awaitable));
      if (r.index() == 0 && std::get<0>(r)) co_return std::move(*std::get<0>(r));
      co_return std::nullopt;
    }(p.viewer(), wait));
  }

  // Runs the peers until `done` holds; the limit only ends a wait for what never comes.
  bool wait_for(std::function<bool()> done) {
    return p.run([](std::function<bool()> done) -> net::awaitable<bool> {
      net::steady_timer timer(co_await net::this_coro::executor);
      const auto limit = std::chrono::steady_clock::now() + 30s;
      for (;;) {
        if (done()) co_return true;  // once: `done` may take what it looks at
        if (std::chrono::steady_clock::now() >= limit) co_return false;
        timer.expires_after(1ms);
        co_await timer.async_wait(net::use_awaitable);
      }
    }(std::move(done)));
  }

  // Everything the sender was given so far has been handled once a frame pushed now is the next datagram to
  // arrive: a one-piece key frame with a capture time of its own.
  void expect_nothing_before_a_marker(std::uint32_t frame_id) {
    push(10, true, std::nullopt, marker_capture_ms);
    auto next = datagram(30s);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->channel, 2);
    EXPECT_EQ(header(*next).capture_ms, marker_capture_ms);
    EXPECT_EQ(header(*next).frame_id, frame_id);
  }

  // The same for control messages: a marker sent through the session's control sender comes next.
  void expect_no_control_before_a_marker() {
    std::vector<share::v1::ControlMessage> marker(1);
    marker[0].mutable_show_display()->set_display(marker_display);
    ASSERT_TRUE(p.run(control_sender->send(std::move(marker))));
    auto next = control(30s);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->has_show_display() && next->show_display().display() == marker_display)
        << next->ShortDebugString();
  }

  static constexpr std::uint32_t marker_capture_ms = 4242;
  static constexpr std::uint32_t marker_display = 77;

  std::optional<share::v1::ControlMessage> control(std::chrono::milliseconds wait) {
    return p.run([](secure::MessageReader& reader,
                    std::chrono::milliseconds wait) -> net::awaitable<std::optional<share::v1::ControlMessage>> {
      net::steady_timer timer(co_await net::this_coro::executor, wait);
      auto r = co_await (reader.read_message<share::v1::ControlMessage>(secure::control_message_limit) ||
                         timer.async_wait(net::use_awaitable));
      if (r.index() == 0 && std::get<0>(r)) co_return std::move(*std::get<0>(r));
      co_return std::nullopt;
    }(*control_reader, wait));
  }

  void push(std::size_t bytes, bool key, std::optional<wire::Bytes> changed = std::nullopt,
            std::uint32_t capture_ms = 7) {
    ASSERT_TRUE(frames->try_push({wire::Bytes(bytes, 0xAB), std::move(changed), capture_ms, key}));
  }

  static video::PieceHeader header(const secure::MessageRecord& record) {
    auto h = video::decode_piece_header(record.payload);
    EXPECT_TRUE(h);
    return h.value_or(video::PieceHeader{});
  }

  ChannelPeers p;
  std::shared_ptr<test::SimClock> clock = std::make_shared<test::SimClock>(p.io);
  std::shared_ptr<secure::SharedControlSender> control_sender;
  int pictures_sent = 0;
  std::shared_ptr<async::Wake> inputs = std::make_shared<async::Wake>();
  std::shared_ptr<FrameQueue> frames = std::make_shared<FrameQueue>(frame_queue_capacity, inputs);
  std::shared_ptr<media::ResendQueue> resends =
      std::make_shared<media::ResendQueue>(media::resend_queue_capacity, inputs);
  std::shared_ptr<async::SharedFlag> keyframe_wanted = std::make_shared<async::SharedFlag>();
  std::shared_ptr<media::PictureControl> picture_control = std::make_shared<media::PictureControl>();
  std::shared_ptr<media::PaceLimit> pace_limit = std::make_shared<media::PaceLimit>();
  std::optional<secure::MessageReader> control_reader;
  std::optional<std::expected<void, secure::SecureError>> result;
};

TEST_F(SenderTest, FrameLeavesAsItsBitmapThenItsPieces) {
  push(3000, true, wire::Bytes{0x05, 0x01}, 42);  // 1175 - 13 payload bytes a piece: 3 pieces
  auto blocks = datagram();
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->channel, 9);
  EXPECT_EQ(blocks->payload, (wire::Bytes{0, 0, 0, 0, 0x05, 0x01}));
  for (std::uint16_t i = 0; i < 3; ++i) {
    auto piece = datagram();
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->channel, 2);
    const auto h = header(*piece);
    EXPECT_EQ(h.frame_id, 0u);
    EXPECT_EQ(h.piece_index, i);
    EXPECT_EQ(h.piece_count, 3);
    EXPECT_TRUE(h.key_frame);
    EXPECT_EQ(h.capture_ms, 42u);
  }
  push(0, false);  // no bitmap: pieces only; an empty frame is one bare piece
  auto empty = datagram();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->channel, 2);
  EXPECT_EQ(empty->payload.size(), 13u);
  EXPECT_EQ(header(*empty).frame_id, 1u);
  expect_nothing_before_a_marker(2);
  EXPECT_TRUE(wait_for([&] { return pictures_sent == 3; }));
}

TEST_F(SenderTest, BitmapTooLongForADatagramIsLeftOut) {
  push(10, true, wire::Bytes(1172, 0xFF));  // 4 + 1172 > 1175
  auto piece = datagram();
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->channel, 2);
}

// Frames of a paused picture, and deltas after the pause, are dropped and take no id; none counts as a picture
// sent. Each frame has its own capture time, so the first datagram tells which frame got through first.
TEST_F(SenderTest, AfterAPauseDeltasWaitForAKeyFrame) {
  picture_control->set_paused(true);
  push(10, true, std::nullopt, 1);
  ASSERT_TRUE(wait_for([&] { return frames->size() == 0; }));  // the sender took it while paused
  EXPECT_FALSE(keyframe_wanted->is_raised());
  picture_control->set_paused(false);
  push(10, false, std::nullopt, 2);
  ASSERT_TRUE(wait_for([&] { return keyframe_wanted->take(); }));
  push(10, true, std::nullopt, 3);
  auto piece = datagram(30s);
  ASSERT_TRUE(piece);
  EXPECT_EQ(header(*piece).capture_ms, 3u);
  EXPECT_EQ(header(*piece).frame_id, 0u);
  EXPECT_TRUE(header(*piece).key_frame);
  EXPECT_TRUE(wait_for([&] { return pictures_sent == 1; }));
}

// VideoIdle goes 300 ms after the last frame, once; on simulated time, a marker shows what went before it.
TEST_F(SenderTest, IdleIsToldOnceAfterTheLastFrame) {
  clock->run_for(1s);
  expect_no_control_before_a_marker();  // nothing sent yet: no VideoIdle
  push(10, true);
  push(10, false);
  ASSERT_TRUE(datagram());
  ASSERT_TRUE(datagram());
  clock->run_for(299ms);
  expect_no_control_before_a_marker();
  clock->run_for(1ms);
  auto idle = control(30s);
  ASSERT_TRUE(idle);
  ASSERT_TRUE(idle->has_video_idle());
  EXPECT_EQ(idle->video_idle().last_frame(), 1u);
  clock->run_for(5s);
  expect_no_control_before_a_marker();
}

// On simulated time the frame stays within its resend window however slow the machine: what is resent depends
// on the requests alone. After each request a marker frame shows that nothing else was resent.
TEST_F(SenderTest, ResendWithoutIndexesSendsEveryPieceTwiceAtMost) {
  push(2000, true);  // 2 pieces
  ASSERT_TRUE(datagram());
  ASSERT_TRUE(datagram());
  std::uint32_t next_frame = 1;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(resends->try_push({0, {}}));
    if (round < 2) {
      for (std::uint16_t i = 0; i < 2; ++i) {
        auto piece = datagram(30s);
        ASSERT_TRUE(piece);
        EXPECT_EQ(header(*piece).frame_id, 0u);
        EXPECT_EQ(header(*piece).piece_index, i);
      }
    }
    ASSERT_TRUE(wait_for([&] { return resends->size() == 0; }));
    expect_nothing_before_a_marker(next_frame++);
  }
  ASSERT_TRUE(resends->try_push({0, {1, 1, 7}}));  // already resent twice; 7 is beyond the frame
  ASSERT_TRUE(wait_for([&] { return resends->size() == 0; }));
  expect_nothing_before_a_marker(next_frame);
}

// The sender's wait for work ends at every 50 ms tick (a pace log keeps the ticks going on the still screen too),
// and every frame ends its wait for the next tick. Neither raises an exception: one thrown and caught again at
// each level of a stopped wait cost a still screen several times the tick itself.
TEST_F(SenderTest, StoppedWaitsThrowNothing) {
  pace_limit->install_log_sink([](std::string_view) {});
  clock->run_for(1s);
  const auto before = test::caught_exceptions();
  clock->run_for(10s);  // 200 ticks of a still screen
  EXPECT_EQ(test::caught_exceptions() - before, 0u);
  for (int i = 0; i < 10; ++i) {
    push(3000, i == 0);
    clock->run_for(70ms);
  }
  EXPECT_EQ(test::caught_exceptions() - before, 0u);
  for (int i = 0; i < 10 * 3; ++i) ASSERT_TRUE(datagram()) << i;  // three pieces a frame, all sent
}

// Once the link is calm and the viewer was told that the pictures stopped, a still screen leaves the sender
// asleep until work comes: the ticks would find nothing and change nothing, so it sets no deadline at all. The
// next frame brings the ticks back.
TEST_F(SenderTest, AStillScreenLetsTheSenderSleepUntilWorkComes) {
  push(3000, true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(datagram()) << i;
  clock->run_for(1s);
  auto idle = control(30s);
  ASSERT_TRUE(idle && idle->has_video_idle());
  const auto rested = clock->sleeps();
  clock->run_for(10s);
  EXPECT_EQ(clock->sleeps(), rested);
  push(3000, false);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(datagram()) << i;
  clock->run_for(1s);
  EXPECT_GT(clock->sleeps(), rested);
  idle = control(30s);
  ASSERT_TRUE(idle && idle->has_video_idle());
  EXPECT_EQ(idle->video_idle().last_frame(), 1u);
}

// A pace log takes a line at every tick, a still screen's included: with one installed the ticks go on.
TEST_F(SenderTest, WithAPaceLogEveryTickIsWrittenOnAStillScreenToo) {
  int ticks = 0;
  pace_limit->install_log_sink([&](std::string_view line) { ticks += line.starts_with("pace backlog "); });
  clock->run_for(1s);
  EXPECT_EQ(ticks, 21);  // the first at once, then one every 50 ms
}

TEST_F(SenderTest, ClosedFrameQueueEndsTheSenderWell) {
  push(10, true);
  frames->close();
  ASSERT_TRUE(datagram());
  ASSERT_TRUE(wait_for([&] { return result.has_value(); }));
  EXPECT_TRUE(result->has_value());
}

class TinyLinkSenderTest : public SenderTest {
 protected:
  TinyLinkSenderTest() : SenderTest(25 + 14) {}  // one payload byte a piece
};

TEST_F(TinyLinkSenderTest, FrameOfTooManyPiecesEndsTheSender) {
  push(65536, true);
  ASSERT_TRUE(wait_for([&] { return result.has_value(); }));
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), secure::SecureError::protocol("video frame does not fit"));
}

}  // namespace
}  // namespace varno::host
