#include "video/decoder_thread.h"

#include <thread>

#include "video/picture_store.h"

namespace varno::video {

void start_decoder_thread(viewer::DecodeReceiver jobs, std::function<void(refine::BlockRequest)> send_refine_request,
                          std::shared_ptr<SharedFlag> keyframe_wanted, std::shared_ptr<viewer::PictureState> state,
                          OpenDecoder open) {
  viewer::DecoderParts parts{std::move(jobs), std::move(send_refine_request), std::move(keyframe_wanted),
                             std::move(state), [](Picture picture) { show_picture(std::move(picture)); }};
  std::thread([parts = std::move(parts), open = std::move(open)]() mutable {
    auto decoder = open();
    if (!decoder) return;  // dropping the parts closes the queue
    viewer::run_decoder(std::move(*decoder), std::move(parts));
  }).detach();
}

}  // namespace varno::video
