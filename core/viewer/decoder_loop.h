#pragma once
// The body of the viewer's decoder thread: decodes the received frames, keeps the refinement grid, and publishes
// the newest picture of each batch of waiting jobs. When it falls behind it still decodes every frame (later
// frames refer to them) but converts and shows only the newest.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "async/shared_flag.h"
#include "media/picture.h"
#include "varno/platform/h264_decoder.h"
#include "viewer/decode_queue.h"
#include "viewer/refine_grid.h"

namespace varno::viewer {

// What the viewer session and its decoder thread share about the picture.
struct PictureState {
  // Shows the picture unless it is off screen. The look and the show happen under the same lock as a change of
  // `hidden`, so a picture decoded while the session leaves the screen is either shown before it left or not at
  // all, never over the picture of the session shown next.
  template <class Show>
  void show_unless_hidden(Show show) {
    std::lock_guard guard(publishing);
    if (!hidden.load()) show();
  }
  // Changes `hidden` once no show is in progress; gives the value before.
  bool set_hidden(bool off) {
    std::lock_guard guard(publishing);
    return hidden.exchange(off);
  }

  std::atomic<std::uint32_t> last_width{0};
  std::atomic<std::uint32_t> last_height{0};
  std::atomic<bool> picture_seen{false};  // a picture was decoded
  std::atomic<bool> hidden{false};        // the picture is off screen: decode, but show nothing
  std::atomic<std::uint64_t> decode_failures{0};
  std::mutex publishing;
};

struct DecoderWiring {
  DecodeReceiver jobs;
  // Hands a refine request to the refinement-request sender; a request it cannot take is dropped.
  std::function<void(refine::BlockRequest)> send_refine_request;
  std::shared_ptr<async::SharedFlag> keyframe_wanted;  // raised on every decode failure
  std::shared_ptr<PictureState> state;
  std::function<void(media::Picture)> show_picture;
};

// Runs until every sender of the job queue is gone and the queue is empty; then the decoder and the grid go.
void run_decoder(std::unique_ptr<platform::H264Decoder> decoder, DecoderWiring wiring);

}  // namespace varno::viewer
