#pragma once
// Starts the viewer's decoder thread, which publishes its pictures to the process's picture store.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "media/shared_flag.h"
#include "varno/platform/h264_decoder.h"
#include "viewer/decoder_loop.h"

namespace varno::video {

using OpenDecoder = std::function<std::expected<std::unique_ptr<platform::H264Decoder>, std::string>()>;

// Detached: the thread ends by itself once every sender of `jobs` is gone and the queue is empty, or at once when
// the decoder cannot be opened (which closes the queue for its senders).
void start_decoder_thread(viewer::DecodeReceiver jobs, std::function<void(refine::BlockRequest)> send_refine_request,
                          std::shared_ptr<SharedFlag> keyframe_wanted, std::shared_ptr<viewer::PictureState> state,
                          OpenDecoder open = platform::open_h264_decoder);

}  // namespace varno::video
