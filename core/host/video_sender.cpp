#include "host/video_sender.h"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "async/as_error_code.h"
#include "async/race.h"
#include "async/wake.h"
#include "host/pacer.h"
#include "host/refine_areas.h"
#include "host/resend_store.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/video/frame_splitter.h"

namespace varno::host {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Sent = std::expected<void, secure::SecureError>;

constexpr auto tick_period = 50ms;
constexpr auto idle_after = 300ms;
constexpr auto skip_resends_above = 400ms;

class Sender {
 public:
  explicit Sender(VideoSenderWiring wiring, Clock::time_point start)
      : wiring_(std::move(wiring)),
        pacer_(wiring_.pace_limit, start),
        next_tick_(start),
        last_tick_(start),
        idle_deadline_(start + idle_after) {}

  net::awaitable<Sent> run() {
    std::minstd_rand order;
    for (;;) {
      // Taken before the queues are looked at, so that an item that comes after the look ends the wait below.
      const auto seen = wiring_.inputs->changes();
      const bool resting = at_rest();
      if (resting) skip_ticks();
      // Each pass serves one ready branch, starting from a random one so that none starves the others.
      const unsigned first = order() % 4;
      bool served = false;
      for (unsigned k = 0; k < 4 && !served; ++k) {
        switch ((first + k) % 4) {
          case 0:
            if (auto frame = wiring_.frames->try_pop()) {
              if (auto r = co_await on_frame(std::move(*frame)); !r) co_return r;
              served = true;
            } else if (wiring_.frames->ended()) {
              co_return Sent{};
            }
            break;
          case 1:
            if (now() >= next_tick_) {
              on_tick();
              served = true;
            }
            break;
          case 2:
            if (auto requests = wiring_.resends->take_all(); !requests.empty()) {
              if (auto r = co_await on_resends(std::move(requests)); !r) co_return r;
              served = true;
            }
            break;
          case 3:
            if (idle_armed_ && now() >= idle_deadline_) {
              if (auto r = co_await on_idle(); !r) co_return r;
              served = true;
            }
            break;
        }
      }
      if (served) continue;
      // One wait for both queues that also ends at the next instant due, if any: a still screen, once the link is
      // at rest, sleeps until work comes. Every wait ends with an error code, as one thrown through each level of
      // the wait would cost several times the tick itself.
      std::optional<Clock::time_point> wake_at;
      if (!resting) wake_at = next_tick_;
      if (idle_armed_) wake_at = std::min(wake_at.value_or(idle_deadline_), idle_deadline_);
      if (wake_at) {
        auto woken = wiring_.clock->wait_since(*wiring_.inputs, seen, *wake_at, async::as_error_code);
        (void)co_await std::move(woken);
      } else {
        auto woken = wiring_.inputs->wait_since(seen, async::as_error_code);
        (void)co_await std::move(woken);
      }
    }
  }

 private:
  Clock::time_point now() const { return wiring_.clock->now(); }

  net::awaitable<Sent> send(std::uint8_t channel, wire::Bytes payload) {
    sent_since_tick_ += payload.size();
    co_return co_await wiring_.connection.send_datagram(channel, std::move(payload));
  }

  net::awaitable<Sent> on_frame(EncodedFrame frame) {
    if (wiring_.picture_control->is_paused()) {
      was_paused_ = true;
      co_return Sent{};
    }
    if (was_paused_) {
      // Deltas after a pause would refer to frames the viewer never got.
      if (!frame.key) {
        wiring_.keyframe_wanted->raise();
        co_return Sent{};
      }
      was_paused_ = false;
    }
    idle_armed_ = true;
    idle_deadline_ = now() + idle_after;
    if (pacer_.should_drop(frame.key)) co_return Sent{};

    const std::uint32_t frame_id = frame_counter_++;
    const std::uint64_t limit = secure::datagram_payload_limit(*wiring_.connection.link());
    if (frame.changed) {
      // A bitmap too long for one datagram is left out: the viewer then takes the whole picture as changed.
      wire::Bytes blocks;
      blocks.reserve(4 + frame.changed->size());
      wire::append_be<std::uint32_t>(blocks, frame_id);
      blocks.insert(blocks.end(), frame.changed->begin(), frame.changed->end());
      if (blocks.size() <= limit)
        if (auto r = co_await send(secure::changed_blocks_channel, std::move(blocks)); !r) co_return r;
    }
    auto pieces = video::FrameSplitter::split({std::move(frame.bytes), frame_id, frame.capture_ms, frame.key}, limit);
    if (!pieces) co_return std::unexpected(secure::SecureError::protocol("video frame does not fit"));
    for (const wire::Bytes& piece : *pieces)
      if (auto r = co_await send(secure::video_piece_channel, piece); !r) co_return r;
    store_.keep(frame_id, std::move(*pieces), now());
    if (wiring_.picture_sent) wiring_.picture_sent();
    co_return Sent{};
  }

  // Nothing sent since the last tick, and the pacer would take nothing from the next one.
  bool at_rest() const { return sent_since_tick_ == 0 && pacer_.at_rest(); }

  // The ticks due while at rest would change nothing and are left out; the next one keeps their pace.
  void skip_ticks() {
    const auto at = now();
    if (next_tick_ <= at) next_tick_ += ((at - next_tick_) / tick_period + 1) * tick_period;
  }

  void on_tick() {
    const auto at = now();
    pacer_.on_tick(at, wiring_.connection.link()->queued_datagram_bytes(), sent_since_tick_, at - last_tick_);
    last_tick_ = at;
    sent_since_tick_ = 0;
    next_tick_ = at + tick_period;  // a late tick delays the next one instead of bunching them
    if (pacer_.keyframe_due()) wiring_.keyframe_wanted->raise();
  }

  net::awaitable<Sent> on_resends(std::vector<media::ResendRequest> requests) {
    const bool skip = pacer_.backlog() > skip_resends_above;
    for (const auto& request : requests) {
      if (skip) {
        pacer_.log_resend_skipped(request.frame_id);
        continue;
      }
      const auto pieces = store_.lookup(request.frame_id, request.pieces,
                                        secure::datagram_payload_limit(*wiring_.connection.link()), now());
      pacer_.log_resend(request.frame_id, request.pieces.size(), pieces.size());
      for (const wire::Bytes& piece : pieces)
        if (auto r = co_await send(secure::video_piece_channel, piece); !r) co_return r;
    }
    co_return Sent{};
  }

  net::awaitable<Sent> on_idle() {
    idle_armed_ = false;
    if (frame_counter_ == 0) co_return Sent{};
    std::vector<share::v1::ControlMessage> idle(1);
    idle[0].mutable_video_idle()->set_last_frame(frame_counter_ - 1);
    co_return co_await wiring_.control->send(std::move(idle));
  }

  VideoSenderWiring wiring_;
  Pacer pacer_;
  ResendStore store_;
  Clock::time_point next_tick_;
  Clock::time_point last_tick_;
  Clock::time_point idle_deadline_;
  std::uint64_t sent_since_tick_ = 0;
  std::uint32_t frame_counter_ = 0;
  bool was_paused_ = false;
  bool idle_armed_ = false;
};

}  // namespace

net::awaitable<void> send_refine_tiles(secure::SecureConnection connection, std::shared_ptr<RefineTileQueue> tiles) {
  share::TileEncoder encoder;
  std::optional<secure::RecordWriter> writer;
  for (;;) {
    RawTile tile = co_await tiles->wait_next_queued_item();
    if (!writer) {
      auto channel = co_await secure::SecureChannel::open(connection, secure::refine_tile_channel);
      if (!channel) co_return;
      writer.emplace(std::move(*channel).into_writer());
    }
    auto encoded = refine::encode_tile(encoder, tile);
    if (!encoded) continue;
    wire::Bytes message = share::encode_length_delimited(*encoded);
    if (auto written = co_await writer->write(std::move(message)); !written) co_return;
  }
}

namespace {

net::awaitable<void> send_refine_tiles_until_stopped(secure::SecureConnection connection,
                                                     std::shared_ptr<RefineTileQueue> queue) {
  co_await send_refine_tiles(std::move(connection), std::move(queue));
  async::Wake never;
  auto stopped = never.wait();
  (void)co_await std::move(stopped);
}

}  // namespace

net::awaitable<std::expected<void, secure::SecureError>> run_video_sender(VideoSenderWiring wiring) {
  // The tile sender runs beside the loop and is stopped with it, on every way out; its own end does not end
  // the loop.
  auto tiles = send_refine_tiles_until_stopped(wiring.connection, wiring.tile_queue);
  const auto start = wiring.clock->now();
  Sender sender(std::move(wiring), start);
  auto loop = sender.run();
  auto raced = async::race(std::move(loop), std::move(tiles));
  auto ended = co_await std::move(raced);
  co_return std::move(*ended.a);
}

}  // namespace varno::host
