#include "viewer/video_receiver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include <boost/asio/detached.hpp>

#include "protocol-share/control/codec.h"
#include "protocol-share/control/refine_tile.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/video/frame_splitter.h"

namespace varno::viewer {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using namespace std::chrono_literals;
using test::ChannelPeers;

std::vector<wire::Bytes> pieces(std::uint32_t id, bool key, std::size_t bytes, std::size_t limit = 113) {
  wire::Bytes data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i + id);
  return *video::FrameSplitter::split({std::move(data), id, 5, key}, limit);
}

// The steady clock, counting the sleeps asked of it.
class CountingClock final : public async::Clock {
 public:
  using async::Clock::sleep_until;

  time_point now() const override { return Base::now(); }
  net::awaitable<boost::system::error_code> sleep_until(time_point at, async::AsErrorCode) override {
    ++sleeps_;
    return steady_.sleep_until(at, async::as_error_code);
  }
  net::awaitable<boost::system::error_code> wait_since(async::Wake& wake, std::uint64_t seen, time_point until,
                                                       async::AsErrorCode) override {
    return steady_.wait_since(wake, seen, until, async::as_error_code);
  }
  [[nodiscard]] int sleeps() const { return sleeps_; }

 private:
  async::SteadyClock steady_;
  int sleeps_ = 0;
};

// A receiver on the viewer's side of two in-memory peers; the test plays the sharer.
class ReceiverTest : public testing::Test {
 protected:
  explicit ReceiverTest(std::size_t decode_jobs = DecodeQueue::max_jobs) : decode_jobs_(decode_jobs) {}

  void SetUp() override {
    auto opened = p.run(secure::SecureChannel::open(p.viewer(), secure::control_channel));
    ASSERT_TRUE(opened);
    auto accepted = p.run(secure::SecureChannel::accept(p.sharer()));
    ASSERT_TRUE(accepted);
    sharer_control.emplace(std::move(*accepted).into_reader());
    auto [sender, receiver] = DecodeQueue::make(decode_jobs_);
    decoded.emplace(std::move(receiver));
    VideoReceiverWiring parts{p.viewer(),
                             idle,
                             keyframe_wanted,
                             std::make_shared<secure::SharedControlSender>(std::move(*opened).into_writer()),
                             std::move(sender),
                             counters,
                             clock};
    net::co_spawn(
        p.io,
        [](ReceiverTest* self, VideoReceiverWiring parts) -> net::awaitable<void> {
          self->ended = co_await run_video_receiver(std::move(parts), self->assembler);
        }(this, std::move(parts)),
        net::detached);
    // A new receiver has no picture to build on: its first repair pass asks for a key frame.
    auto first = control(30s);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->has_keyframe_request());
  }

  void send(std::uint8_t channel, wire::Bytes payload) {
    ASSERT_TRUE(p.run(p.sharer().send_datagram(channel, std::move(payload))));
  }

  // The next control message from the viewer within the wait, or nothing.
  std::optional<share::v1::ControlMessage> control(std::chrono::milliseconds wait) {
    return p.run([](secure::MessageReader& reader,
                    std::chrono::milliseconds wait) -> net::awaitable<std::optional<share::v1::ControlMessage>> {
      net::steady_timer timer(co_await net::this_coro::executor, wait);
      auto r = co_await (reader.read_message<share::v1::ControlMessage>(secure::control_message_limit) ||
                         timer.async_wait(net::use_awaitable));
      if (r.index() == 0 && std::get<0>(r)) co_return std::move(*std::get<0>(r));
      co_return std::nullopt;
    }(*sharer_control, wait));
  }

  // The first control message within the wait that `wanted` accepts; a slow machine may let the receiver repeat
  // its first key-frame request before the test's frames arrive, so earlier messages are passed over.
  std::optional<share::v1::ControlMessage> control_until(
      std::function<bool(const share::v1::ControlMessage&)> wanted, std::chrono::milliseconds wait = 30s) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
      auto message = control(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (message && wanted(*message)) return message;
    }
    return std::nullopt;
  }

  static bool keyframe_request_after(const share::v1::ControlMessage& m, std::uint32_t last_complete) {
    return m.has_keyframe_request() && m.keyframe_request().last_complete_frame() == last_complete;
  }

  // Lets the receiver run until `expected` jobs reached the decoder and takes them; the limit of 30 s only ends a
  // wait for jobs that never come.
  std::vector<DecodeJob> jobs(std::size_t expected) {
    std::vector<DecodeJob> all, batch;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end && all.size() < expected) {
      p.run([]() -> net::awaitable<int> {
        net::steady_timer timer(co_await net::this_coro::executor, 5ms);
        co_await timer.async_wait(net::use_awaitable);
        co_return 0;
      }());
      if (decoded->take_batch(0ms, batch) == DecodeReceiver::Status::jobs)
        all.insert(all.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    return all;
  }

  ChannelPeers p;
  std::shared_ptr<media::VideoIdleQueue> idle = std::make_shared<media::VideoIdleQueue>();
  std::shared_ptr<async::SharedFlag> keyframe_wanted = std::make_shared<async::SharedFlag>();
  std::shared_ptr<VideoCounters> counters = std::make_shared<VideoCounters>();
  std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>();
  std::shared_ptr<video::FrameAssembler> assembler = std::make_shared<video::FrameAssembler>(true);
  std::optional<secure::MessageReader> sharer_control;
  std::optional<DecodeReceiver> decoded;
  std::optional<secure::SecureError> ended;
  std::size_t decode_jobs_;
};

TEST_F(ReceiverTest, OutOfOrderPiecesCompleteTheFrameOnce) {
  auto frame = pieces(0, true, 300);  // 100 payload bytes a piece: 3 pieces
  for (std::size_t i : {2u, 0u, 1u, 1u}) send(secure::video_piece_channel, frame[i]);
  const auto batch = jobs(1);
  ASSERT_EQ(batch.size(), 1u);
  const auto& job = std::get<FrameJob>(batch[0]);
  EXPECT_EQ(job.frame_id, 0u);
  EXPECT_TRUE(job.key);
  EXPECT_EQ(job.capture_ms, 5u);
  EXPECT_EQ(job.data.size(), 300u);
  // The repeated piece completes nothing more: the next job is the frame sent after it.
  for (const auto& piece : pieces(1, true, 50)) send(secure::video_piece_channel, piece);
  const auto next = jobs(1);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(std::get<FrameJob>(next[0]).frame_id, 1u);
  EXPECT_EQ(counters->frames, 2u);
  EXPECT_EQ(counters->bytes, 350u);
}

// The debug log is written at the rate of events, never once per video frame.
TEST_F(ReceiverTest, ArrivingFramesLeaveNoLinePerFrameInTheDebugLog) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-receiver-log-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  ::setenv("VARNO_DEBUG_LOG", (folder / "core.log").c_str(), 1);
  constexpr std::uint32_t frames = 8;
  for (std::uint32_t id = 0; id < frames; ++id)
    for (const auto& piece : pieces(id, id == 0, 150)) send(secure::video_piece_channel, piece);
  EXPECT_EQ(jobs(frames).size(), frames);
  ::unsetenv("VARNO_DEBUG_LOG");
  std::ifstream log(folder / "core.log");
  std::size_t lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  EXPECT_LT(lines, frames);
  std::filesystem::remove_all(folder);
}

TEST_F(ReceiverTest, ChangedBlockDatagramsNeedTheirFrameId) {
  send(secure::changed_blocks_channel, wire::Bytes{0, 0, 0});
  send(secure::changed_blocks_channel, wire::Bytes{0, 0, 0, 9});
  send(secure::changed_blocks_channel, wire::Bytes{0, 0, 1, 0, 0x0F});
  send(5, wire::Bytes{1, 2, 3, 4, 5});  // another channel byte: ignored
  const auto batch = jobs(2);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(std::get<BlocksJob>(batch[0]).frame_id, 9u);
  EXPECT_TRUE(std::get<BlocksJob>(batch[0]).bitmap.empty());
  EXPECT_EQ(std::get<BlocksJob>(batch[1]).frame_id, 256u);
  EXPECT_EQ(std::get<BlocksJob>(batch[1]).bitmap, wire::Bytes{0x0F});
}

TEST_F(ReceiverTest, DecodeFailureAsksForAKeyFrameAtTheNextTick) {
  for (const auto& piece : pieces(0, true, 50)) send(secure::video_piece_channel, piece);
  for (const auto& piece : pieces(1, false, 50)) send(secure::video_piece_channel, piece);
  ASSERT_EQ(jobs(2).size(), 2u);
  keyframe_wanted->raise();
  EXPECT_TRUE(control_until([](const auto& m) { return keyframe_request_after(m, 1); }));
}

// On a still screen nothing is missing: the repair timer rests and the receiver sleeps on the clock no more, while
// datagrams still come through; a wish from the decoder thread ends the rest at once.
TEST_F(ReceiverTest, RepairTimerRestsWhileNothingIsMissing) {
  for (const auto& piece : pieces(0, true, 50)) send(secure::video_piece_channel, piece);
  ASSERT_EQ(jobs(1).size(), 1u);
  const int sleeps = clock->sleeps();
  send(secure::changed_blocks_channel, wire::Bytes{0, 0, 0, 0, 0x01});
  ASSERT_EQ(jobs(1).size(), 1u);
  EXPECT_EQ(clock->sleeps(), sleeps);
  keyframe_wanted->raise();
  EXPECT_TRUE(control_until([](const auto& m) { return keyframe_request_after(m, 0); }));
}

TEST_F(ReceiverTest, IdleNamingAMissedFrameAsksForAllOfIt) {
  for (const auto& piece : pieces(0, true, 50)) send(secure::video_piece_channel, piece);
  ASSERT_EQ(jobs(1).size(), 1u);
  // Nothing is missing until the idle notice: the first resend asked for is of a frame it named.
  ASSERT_TRUE(idle->try_push(2));
  for (std::uint32_t id : {1u, 2u}) {
    auto resend = control_until([](const auto& m) { return m.has_video_resend(); });
    ASSERT_TRUE(resend);
    EXPECT_EQ(resend->video_resend().frame_id(), id);
    EXPECT_EQ(resend->video_resend().pieces_size(), 0);
  }
}

TEST_F(ReceiverTest, ClosedLinkEndsTheReceiver) {
  p.viewer_link->close();
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (!ended && std::chrono::steady_clock::now() < limit) (void)control(10ms);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->kind(), secure::SecureError::Kind::Io);
}

class SlowDecoderTest : public ReceiverTest {
 protected:
  SlowDecoderTest() : ReceiverTest(1) {}
};

TEST_F(SlowDecoderTest, FrameTheDecoderHasNoRoomForAsksForAKeyFrame) {
  for (const auto& piece : pieces(0, true, 50)) send(secure::video_piece_channel, piece);
  for (const auto& piece : pieces(1, false, 50)) send(secure::video_piece_channel, piece);  // the queue holds frame 0
  EXPECT_TRUE(control_until([](const auto& m) { return keyframe_request_after(m, 1); }));
  const auto batch = jobs(1);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(std::get<FrameJob>(batch[0]).frame_id, 0u);
  for (const auto& piece : pieces(2, false, 50)) send(secure::video_piece_channel, piece);  // no reference: dropped too
  // The next job is the key frame after it.
  for (const auto& piece : pieces(3, true, 50)) send(secure::video_piece_channel, piece);
  const auto key = jobs(1);
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(std::get<FrameJob>(key[0]).frame_id, 3u);
}

TEST(RefineRequestSender, SendsEachRequestAndEndsWithItsFunction) {
  ChannelPeers p;
  auto opened = p.run(secure::SecureChannel::open(p.viewer(), secure::control_channel));
  auto accepted = p.run(secure::SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(opened && accepted);
  secure::MessageReader reader = std::move(*accepted).into_reader();
  async::TaskGroup tasks(p.io.get_executor());
  auto give = spawn_refine_sender(tasks,
                                  std::make_shared<secure::SharedControlSender>(std::move(*opened).into_writer()));
  give({wire::Bytes{0x0F}, 100, 70});
  auto message = p.run(reader.read_message<share::v1::ControlMessage>(secure::control_message_limit));
  ASSERT_TRUE(message);
  ASSERT_TRUE(message->has_refine_request());
  EXPECT_EQ(message->refine_request().width(), 100u);
  EXPECT_EQ(message->refine_request().height(), 70u);
  EXPECT_EQ(message->refine_request().blocks(), std::string("\x0F"));
  give = nullptr;  // the sender ends; nothing is left running
  p.io.restart();
  p.io.poll();
  EXPECT_EQ(tasks.running(), 0u);
}

TEST(RefineTileReceiver, QueuesGoodTilesAndStopsAtAnUndecodableMessage) {
  ChannelPeers p;
  auto opened = p.run(secure::SecureChannel::open(p.sharer(), secure::refine_tile_channel));
  auto accepted = p.run(secure::SecureChannel::accept(p.viewer()));
  ASSERT_TRUE(opened && accepted);
  secure::RecordWriter writer = std::move(*opened).into_writer();
  auto [sender, receiver] = DecodeQueue::make();

  share::TileEncoder encoder;
  auto good = encoder.encode({64, 64, wire::Bytes(64 * 64 * 3, 0x33)}, 9, 64, 0);
  ASSERT_TRUE(good);
  auto other_format = *good;
  other_format.set_format(2);
  wire::Bytes stream = share::encode_length_delimited(other_format);  // dropped
  const wire::Bytes tile = share::encode_length_delimited(*good);
  stream.insert(stream.end(), tile.begin(), tile.end());
  stream.insert(stream.end(), {3, 0xFF, 0xFF, 0xFF});  // a message that does not decode
  ASSERT_TRUE(p.run(writer.write(stream)));

  auto result = p.run(receive_refine_tiles(std::move(*accepted).into_reader(), sender));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), secure::SecureError::protocol("invalid refine message"));
  std::vector<DecodeJob> batch;
  ASSERT_EQ(receiver.take_batch(0ms, batch), DecodeReceiver::Status::jobs);
  ASSERT_EQ(batch.size(), 1u);
  const auto& decoded = std::get<refine::DecodedTile>(batch[0]);
  EXPECT_EQ(decoded.x, 64u);
  EXPECT_EQ(decoded.capture_ms, 9u);
  wire::Bytes grey(64 * 64 * 4, 0x33);
  for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  EXPECT_EQ(decoded.pixels, grey);
}

}  // namespace
}  // namespace varno::viewer
