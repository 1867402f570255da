#include "viewer/decoder_loop.h"

#include <optional>
#include <vector>

#include "wire/debug_log.h"

namespace varno::viewer {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto request_period = 100ms;

class Decoding {
 public:
  Decoding(platform::H264Decoder& decoder, DecoderWiring& wiring) : decoder_(decoder), wiring_(wiring) {}

  void run_batch(std::vector<DecodeJob>& batch) {
    std::optional<std::size_t> last_frame;
    for (std::size_t i = 0; i < batch.size(); ++i)
      if (std::holds_alternative<FrameJob>(batch[i])) last_frame = i;

    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (auto* blocks = std::get_if<BlocksJob>(&batch[i])) {
        kept_ = std::move(*blocks);
      } else if (auto* tile = std::get_if<refine::DecodedTile>(&batch[i])) {
        auto shown = grid_.apply_tile(*tile);
        const bool frame_follows = last_frame && *last_frame > i;
        if (shown && !frame_follows)
          wiring_.state->show_unless_hidden(
              [&] { wiring_.show_picture(media::Picture{std::move(*shown), grid_.width(), grid_.height()}); });
      } else {
        auto& frame = std::get<FrameJob>(batch[i]);
        // A key frame replaces the whole picture, whatever bitmap came before it.
        std::optional<wire::Bytes> bitmap;
        if (kept_ && kept_->frame_id == frame.frame_id && !frame.key) bitmap = std::move(kept_->bitmap);
        kept_.reset();
        if (i == last_frame) show_frame(frame, bitmap);
        else skip_frame(frame, bitmap);
      }
    }
  }

  void ask_for_refinement(Clock::time_point now) {
    if (auto request = grid_.due_request(now)) wiring_.send_refine_request(std::move(*request));
  }

 private:
  void failed(const FrameJob& frame, platform::H264DecodeError error) {
    const std::string reason(platform::text(error));
    wire::debug_logf("decode failed: the system video decoder failed: %s, %zu bytes", reason.c_str(),
                     frame.data.size());
    wiring_.state->decode_failures.fetch_add(1);
    wiring_.keyframe_wanted->raise();
  }

  void skip_frame(const FrameJob& frame, const std::optional<wire::Bytes>& bitmap) {
    if (auto fed = decoder_.feed(frame.data); !fed) return failed(frame, fed.error());
    grid_.mark_changed(frame.capture_ms, bitmap, Clock::now());
  }

  void show_frame(const FrameJob& frame, const std::optional<wire::Bytes>& bitmap) {
    auto pictures = decoder_.decode(frame.data);
    if (!pictures) return failed(frame, pictures.error());
    for (auto& picture : *pictures) {
      wiring_.state->last_width.store(picture.width);
      wiring_.state->last_height.store(picture.height);
      wiring_.state->picture_seen.store(true);
      grid_.update(picture.width, picture.height, picture.rgba, frame.capture_ms, bitmap, Clock::now());
      wiring_.state->show_unless_hidden(
          [&] { wiring_.show_picture(media::Picture{std::move(picture.rgba), picture.width, picture.height}); });
    }
  }

  platform::H264Decoder& decoder_;
  DecoderWiring& wiring_;
  refine::RefineGrid grid_;
  std::optional<BlocksJob> kept_;
};

}  // namespace

void run_decoder(std::unique_ptr<platform::H264Decoder> decoder, DecoderWiring wiring) {
  Decoding decoding(*decoder, wiring);
  auto last_request = Clock::now();
  std::vector<DecodeJob> batch;
  for (;;) {
    if (const auto now = Clock::now(); now - last_request >= request_period) {
      last_request = now;
      decoding.ask_for_refinement(now);
    }
    const auto status = wiring.jobs.take_batch(std::chrono::duration_cast<std::chrono::milliseconds>(request_period),
                                              batch);
    if (status == DecodeReceiver::Status::closed) return;
    if (status == DecodeReceiver::Status::jobs) decoding.run_batch(batch);
  }
}

}  // namespace varno::viewer
