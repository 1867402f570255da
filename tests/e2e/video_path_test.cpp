// The sharer's video sender and the viewer's receiver end to end, over an in-memory link that loses datagrams,
// with the control messages of both sides carried on a real control channel. A fake encoder produces a frame
// every 10 ms (a key frame whenever one is asked for) and a fake decoder notes what arrives. Everything runs on
// simulated time.
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <functional>
#include <random>

#include "async/testing/sim_clock.h"
#include "host/video_sender.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "viewer/video_receiver.h"

namespace varno::test {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Forwards to a link and drops the datagrams that `drop` picks.
class LossyLink : public transport::MediaLink {
 public:
  LossyLink(std::shared_ptr<transport::MediaLink> inner, std::function<bool()> drop)
      : inner_(std::move(inner)), drop_(std::move(drop)) {}

  net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> open_stream() override {
    return inner_->open_stream();
  }
  net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> accept_stream() override {
    return inner_->accept_stream();
  }
  net::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView bytes) override {
    if (drop_()) co_return wire::IoResult<void>{};
    co_return co_await inner_->send_datagram(bytes);
  }
  net::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() override { return inner_->receive_datagram(); }
  std::size_t max_datagram_size() const override { return inner_->max_datagram_size(); }
  std::size_t queued_datagram_bytes() const override { return inner_->queued_datagram_bytes(); }
  void close() override { inner_->close(); }

 private:
  std::shared_ptr<transport::MediaLink> inner_;
  std::function<bool()> drop_;
};

struct Seen {
  std::uint32_t index = 0;  // the encoder's count, carried in the frame's first four bytes
  bool key = false;
  Clock::time_point at;
};

class VideoPath {
 public:
  // `drop` decides for each datagram from the sharer to the viewer, given the time since the start.
  explicit VideoPath(std::function<bool(Clock::duration)> drop) : VideoPath(std::move(drop), 0) {}

  // The same, with every key frame `key_bytes` long.
  VideoPath(std::function<bool(Clock::duration)> drop, std::size_t key_bytes) : key_bytes_(key_bytes) {
    start_ = clock_->now();
    lossy_ = std::make_shared<LossyLink>(p_.sharer_link, [this, drop] { return drop(clock_->now() - start_); });
  }

  // Runs both sides: `count` frames are produced, one every 10 ms, then frames only when a key frame is asked
  // for; everything stops `tail` after the last of the count.
  void run(std::uint32_t count, Clock::duration tail) {
    const secure::SecureConnection sharer(lossy_, p_.sharer_session);
    const secure::SecureConnection viewer = p_.viewer();
    auto opened = p_.run(secure::SecureChannel::open(viewer, secure::control_channel));
    auto accepted = p_.run(secure::SecureChannel::accept(sharer));
    ASSERT_TRUE(opened && accepted);
    auto [viewer_reader, viewer_writer] = std::move(*opened).into_halves();
    auto [sharer_reader, sharer_writer] = std::move(*accepted).into_halves();
    const auto ex = p_.io.get_executor();
    start_ = clock_->now();

    net::co_spawn(ex,
                  host::run_video_sender(
                      {frames_, sharer, std::make_shared<secure::SharedControlSender>(std::move(sharer_writer)),
                       std::make_shared<host::RefineTileQueue>(), resends_, inputs_, sharer_keyframe_,
                       std::make_shared<media::PictureControl>(), std::make_shared<media::PaceLimit>(), clock_}),
                  [this](std::exception_ptr, std::expected<void, secure::SecureError> r) {
                    sender_result_ = r;
                    --tasks_;
                  });
    auto [decode_sender, decode_receiver] = viewer::DecodeQueue::make();
    decoded_.emplace(std::move(decode_receiver));
    net::co_spawn(ex,
                  [](VideoPath* self, viewer::VideoReceiverWiring wiring) -> net::awaitable<void> {
                    (void)co_await viewer::run_video_receiver(std::move(wiring), self->assembler_);
                  }(this, {viewer, idle_, std::make_shared<async::SharedFlag>(),
                           std::make_shared<secure::SharedControlSender>(std::move(viewer_writer)), decode_sender,
                           std::make_shared<viewer::VideoCounters>(), clock_}),
                  ended());
    // The dispatchers hold the read halves of the control channel, which keep its stream open: they are stopped.
    net::co_spawn(ex, sharer_dispatch(std::move(sharer_reader)),
                  net::bind_cancellation_slot(stop_dispatch_[0].slot(), ended()));
    net::co_spawn(ex, viewer_dispatch(std::move(viewer_reader)),
                  net::bind_cancellation_slot(stop_dispatch_[1].slot(), ended()));
    net::co_spawn(ex, encode(count), ended());
    net::co_spawn(ex, decode(), ended());
    tasks_ = 6;
    clock_->run_for(count * 10ms + tail);
    stop();
  }

  // Ends every task before the peers go: the sender at its closed frame queue, the receiver at its closed link,
  // the dispatchers at the end of their channel, the fakes at the flag.
  void stop() {
    stopping_ = true;
    frames_->close();
    p_.viewer_link->close();
    for (auto& signal : stop_dispatch_) signal.emit(net::cancellation_type::terminal);
    clock_->run_for(1s);
    ASSERT_EQ(tasks_, 0) << "a task did not end";
  }

  // Every produced frame arrived, or a later key frame did, within `within` of its production; arrivals are in
  // order.
  void expect_delivered_or_superseded(Clock::duration within) const {
    for (std::size_t i = 1; i < delivered_.size(); ++i) EXPECT_LT(delivered_[i - 1].index, delivered_[i].index);
    for (const Seen& made : produced_) {
      const bool in_time = std::ranges::any_of(delivered_, [&](const Seen& got) {
        return (got.index == made.index || (got.key && got.index > made.index)) && got.at - made.at <= within;
      });
      EXPECT_TRUE(in_time) << "frame " << made.index << (made.key ? " (key)" : "") << " produced at "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(made.at - start_).count()
                           << " ms";
    }
  }

  const video::FrameAssembler& assembler() const { return *assembler_; }
  const std::vector<Seen>& produced() const { return produced_; }
  const std::vector<Seen>& delivered() const { return delivered_; }
  int resend_requests() const { return resend_requests_; }
  int keyframe_requests() const { return keyframe_requests_; }
  Clock::time_point start() const { return start_; }

 private:
  std::function<void(std::exception_ptr)> ended() {
    return [this](std::exception_ptr) { --tasks_; };
  }

  net::awaitable<void> sharer_dispatch(secure::MessageReader reader) {
    for (;;) {
      auto message = co_await reader.read_message<share::v1::ControlMessage>(secure::control_message_limit);
      if (!message) co_return;
      if (message->has_video_resend()) {
        ++resend_requests_;
        const auto& body = message->video_resend();
        (void)resends_->try_push({body.frame_id(), {body.pieces().begin(), body.pieces().end()}});
      } else if (message->has_keyframe_request()) {
        ++keyframe_requests_;
        sharer_keyframe_->raise();
      }
    }
  }

  net::awaitable<void> viewer_dispatch(secure::MessageReader reader) {
    for (;;) {
      auto message = co_await reader.read_message<share::v1::ControlMessage>(secure::control_message_limit);
      if (!message) co_return;
      if (message->has_video_idle()) (void)idle_->try_push(message->video_idle().last_frame());
    }
  }

  net::awaitable<void> encode(std::uint32_t count) {
    for (std::uint32_t index = 0; !stopping_;) {
      if (index < count || sharer_keyframe_->is_raised()) {
        const bool key = index == 0 || sharer_keyframe_->take();
        const std::size_t size = key && key_bytes_ != 0 ? key_bytes_ : 1500 + index * 397 % 4000;
        wire::Bytes data(size, static_cast<std::uint8_t>(index));
        wire::write_be<std::uint32_t>(data.data(), index);
        if (frames_->try_push({std::move(data), std::nullopt, index * 10, key}))
          produced_.push_back({index, key, clock_->now()});
        ++index;
      }
      co_await clock_->sleep_until(clock_->now() + 10ms);
    }
  }

  net::awaitable<void> decode() {
    std::vector<viewer::DecodeJob> batch;
    while (!stopping_) {
      (void)decoded_->take_batch(0ms, batch);
      for (const auto& job : batch)
        if (const auto* frame = std::get_if<viewer::FrameJob>(&job))
          delivered_.push_back({wire::read_be<std::uint32_t>(frame->data.data()), frame->key, clock_->now()});
      co_await clock_->sleep_until(clock_->now() + 5ms);
    }
  }

  test::ChannelPeers p_;
  std::shared_ptr<varno::test::SimClock> clock_ = std::make_shared<varno::test::SimClock>(p_.io);
  Clock::time_point start_;
  std::shared_ptr<LossyLink> lossy_;
  std::size_t key_bytes_ = 0;
  std::shared_ptr<async::Wake> inputs_ = std::make_shared<async::Wake>();
  std::shared_ptr<host::FrameQueue> frames_ = std::make_shared<host::FrameQueue>(host::frame_queue_capacity, inputs_);
  std::shared_ptr<media::ResendQueue> resends_ =
      std::make_shared<media::ResendQueue>(media::resend_queue_capacity, inputs_);
  std::shared_ptr<async::SharedFlag> sharer_keyframe_ = std::make_shared<async::SharedFlag>();
  std::shared_ptr<media::VideoIdleQueue> idle_ = std::make_shared<media::VideoIdleQueue>();
  std::shared_ptr<video::FrameAssembler> assembler_ = std::make_shared<video::FrameAssembler>(true);
  std::optional<viewer::DecodeReceiver> decoded_;
  std::optional<std::expected<void, secure::SecureError>> sender_result_;
  std::vector<Seen> produced_;
  std::vector<Seen> delivered_;
  int resend_requests_ = 0;
  int keyframe_requests_ = 0;
  std::array<net::cancellation_signal, 2> stop_dispatch_;
  int tasks_ = 0;
  bool stopping_ = false;
};

TEST(VideoPath, TenPercentLossStillDeliversEveryFrameInTime) {
  std::mt19937 rng(2024);
  VideoPath path([&rng](Clock::duration) { return rng() % 10 == 0; });
  path.run(100, 600ms);
  ASSERT_GE(path.produced().size(), 100u);
  path.expect_delivered_or_superseded(500ms);
  // Lost pieces were asked for again and came back.
  EXPECT_GT(path.assembler().asked(), 0u);
  EXPECT_GT(path.assembler().recovered(), 0u);
  EXPECT_GT(path.resend_requests(), 0);
}

TEST(VideoPath, TornKeyFrameIsRepairedInsteadOfAskedForAgain) {
  // Key frames of 259 pieces: at 5 % loss one arrives whole about once in 590,000 tries, so the picture starts
  // only when the lost pieces of a key frame are sent again.
  std::mt19937 rng(1);
  VideoPath path([&rng](Clock::duration) { return rng() % 20 == 0; }, 300'000);
  path.run(60, 600ms);
  ASSERT_FALSE(path.delivered().empty());
  EXPECT_TRUE(path.delivered().front().key);
  EXPECT_LT(path.delivered().front().at - path.start(), 300ms);
  // The new viewer's first wish only: the torn key frames were repaired, not asked for again.
  EXPECT_EQ(path.keyframe_requests(), 1);
  EXPECT_EQ(path.assembler().gave_up(), 0u);
  path.expect_delivered_or_superseded(500ms);
}

TEST(VideoPath, BlackoutEndsWithAKeyFrame) {
  // Nothing gets through from 300 ms to 900 ms. The sharer keeps half a second of frames, so the first frames of
  // the gap can no longer be sent again: the viewer gives up on them and asks for a key frame, which restarts
  // the picture. (A gap of 64 frames or more would ask for the key frame at once.)
  VideoPath path([](Clock::duration since) { return since >= 300ms && since < 900ms; });
  path.run(160, 300ms);
  EXPECT_GT(path.assembler().gave_up(), 0u);
  EXPECT_GT(path.keyframe_requests(), 0);
  const auto restart = std::ranges::find_if(
      path.delivered(), [&](const Seen& s) { return s.key && s.at - path.start() >= 300ms; });
  ASSERT_NE(restart, path.delivered().end());
  EXPECT_GE(restart->at - path.start(), 900ms);
  EXPECT_LT(restart->at - path.start(), 1300ms);
  // From the key frame on, every frame arrives.
  EXPECT_EQ(path.delivered().back().index, path.produced().back().index);
}

}  // namespace
}  // namespace varno::test
