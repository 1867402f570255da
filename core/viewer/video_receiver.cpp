#include "viewer/video_receiver.h"

#include <chrono>
#include <optional>
#include <variant>

#include "async/task_group.h"
#include "async/wake.h"
#include "wire/debug_log.h"
#include "viewer/viewer_video_select.h"
#include "viewer/refine_tile_decode.h"

namespace varno::viewer {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto repair_period = 10ms;

long long ms_since(Clock::time_point start, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
}

class Receiver {
 public:
  Receiver(VideoReceiverWiring wiring, std::shared_ptr<video::FrameAssembler> assembler)
      : wiring_(std::move(wiring)), assembler_(std::move(assembler)), start_(wiring_.clock->now()) {}

  net::awaitable<secure::SecureError> run() {
    // The first tick comes at once: a new receiver has no picture to build on and asks for a key frame.
    PeriodicTimer timer{wiring_.clock, repair_period, start_};
    // A key-frame wish raised by the decoder thread ends the timer's rest.
    auto wishes = std::make_shared<async::Wake>();
    wiring_.keyframe_wanted->notify_on_change(wishes);
    for (;;) {
      // Taken before the look, so that a wish raised after it ends the rest.
      const auto seen = wishes->changes();
      std::optional<TimerRest> rest;
      if (assembler_->settled() && !wiring_.keyframe_wanted->is_raised()) rest = TimerRest{wishes, seen};
      auto selecting = viewer_video_select(wiring_.connection, wiring_.idle, timer, rest);
      auto selected = co_await std::move(selecting);
      if (auto* record = std::get_if<secure::MessageRecord>(&selected)) {
        auto handling = on_datagram(std::move(*record));
        if (auto r = co_await std::move(handling); !r) co_return std::move(r.error());
      } else if (auto* failure = std::get_if<secure::SecureError>(&selected)) {
        co_return std::move(*failure);
      } else if (auto* idle = std::get_if<VideoIdleFrame>(&selected)) {
        assembler_->note_complete(idle->frame_id);
      } else {
        if (wiring_.keyframe_wanted->take()) assembler_->set_need_keyframe();
        auto repairing = repair();
        if (auto r = co_await std::move(repairing); !r) co_return std::move(r.error());
      }
    }
  }

 private:
  Clock::time_point now() const { return wiring_.clock->now(); }

  net::awaitable<std::expected<void, secure::SecureError>> repair() {
    return request_video_repair(assembler_->missing_pieces(now()), wiring_.control);
  }

  net::awaitable<std::expected<void, secure::SecureError>> on_datagram(secure::MessageRecord record) {
    if (record.channel == secure::changed_blocks_channel) {
      if (record.payload.size() >= 4) {
        const std::uint32_t frame_id = wire::read_be<std::uint32_t>(record.payload.data());
        queue(BlocksJob{wire::Bytes(record.payload.begin() + 4, record.payload.end()), frame_id});
      }
      co_return std::expected<void, secure::SecureError>{};
    }
    if (record.channel != secure::video_piece_channel) co_return std::expected<void, secure::SecureError>{};

    const auto at = now();
    auto frames = assembler_->push_piece(record.payload, at);
    if (auto r = co_await repair(); !r) co_return r;
    if (frames.empty()) co_return std::expected<void, secure::SecureError>{};
    const std::tuple counters{assembler_->asked(), assembler_->recovered(), assembler_->gave_up()};
    if (counters != logged_) {
      logged_ = counters;
      wire::debug_logf("resend asked %u recovered %u gave_up %u at_ms %lld", std::get<0>(counters),
                       std::get<1>(counters), std::get<2>(counters), ms_since(start_, at));
    }
    for (auto& frame : frames) {
      wiring_.counters->frames.fetch_add(1);
      wiring_.counters->bytes.fetch_add(frame.data.size());
      queue(FrameJob{std::move(frame.data), frame.frame_id, frame.key_frame, frame.capture_ms, at});
    }
    co_return std::expected<void, secure::SecureError>{};
  }

  void queue(DecodeJob job) {
    // A frame the decoder has no room for breaks the chain of references: ask for a key frame at the next tick.
    if (wiring_.decode.push(std::move(job)) == PushResult::dropped_frame) wiring_.keyframe_wanted->raise();
  }

  VideoReceiverWiring wiring_;
  std::shared_ptr<video::FrameAssembler> assembler_;
  Clock::time_point start_;
  std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> logged_{0, 0, 0};
};

net::awaitable<void> send_refine_requests(std::shared_ptr<async::Queue<refine::BlockRequest>> requests,
                                          std::shared_ptr<secure::SharedControlSender> control) {
  for (;;) {
    if (auto request = requests->try_pop()) {
      std::vector<share::v1::ControlMessage> message(1);
      auto* body = message[0].mutable_refine_request();
      body->set_width(request->width);
      body->set_height(request->height);
      body->set_blocks(request->blocks.data(), request->blocks.size());
      if (!co_await control->send(std::move(message))) {
        requests->close();
        co_return;
      }
      continue;
    }
    if (requests->ended()) co_return;
    (void)co_await requests->ready();
  }
}

}  // namespace

net::awaitable<secure::SecureError> run_video_receiver(VideoReceiverWiring wiring,
                                                       std::shared_ptr<video::FrameAssembler> assembler) {
  wire::debug_log("viewer waiting for video");
  Receiver receiver(std::move(wiring), std::move(assembler));
  auto receiving = receiver.run();
  co_return co_await std::move(receiving);
}

net::awaitable<std::expected<void, secure::SecureError>> request_video_repair(
    video::VideoRepair repair, std::shared_ptr<secure::SharedControlSender> control) {
  if (repair.resends.empty() && !repair.keyframe) co_return std::expected<void, secure::SecureError>{};
  std::vector<share::v1::ControlMessage> messages;
  for (const auto& ask : repair.resends) {
    share::v1::ControlMessage message;
    auto* body = message.mutable_video_resend();
    body->set_frame_id(ask.frame_id);
    for (std::uint16_t piece : ask.pieces) body->add_pieces(piece);
    messages.push_back(std::move(message));
  }
  if (repair.keyframe) {
    share::v1::ControlMessage message;
    message.mutable_keyframe_request()->set_last_complete_frame(*repair.keyframe);
    messages.push_back(std::move(message));
  }
  co_return co_await control->send(std::move(messages));
}

std::function<void(refine::BlockRequest)> spawn_refine_sender(async::TaskGroup& tasks,
                                                              std::shared_ptr<secure::SharedControlSender> control) {
  auto requests = std::make_shared<async::Queue<refine::BlockRequest>>();
  tasks.spawn(send_refine_requests(requests, std::move(control)));
  // The queue closes when the last copy of the function goes, which ends the sender.
  struct Closer {
    std::shared_ptr<async::Queue<refine::BlockRequest>> queue;
    ~Closer() { queue->close(); }
  };
  auto closer = std::make_shared<Closer>(requests);
  return [closer](refine::BlockRequest request) { (void)closer->queue->try_push(std::move(request)); };
}

net::awaitable<std::expected<void, secure::SecureError>> receive_refine_tiles(secure::MessageReader tiles,
                                                                              DecodeSender decode) {
  share::TileDecoder decoder;
  for (;;) {
    auto message = co_await tiles.read_message<share::v1::RefineTile>(secure::refine_tile_message_limit);
    if (!message) co_return std::unexpected(std::move(message.error()));
    auto tile = refine::decode_tile(decoder, *message);
    if (!tile) continue;
    if (decode.push(std::move(*tile)) == PushResult::closed) co_return std::expected<void, secure::SecureError>{};
  }
}

}  // namespace varno::viewer
