#pragma once
// The viewer's decoder as a task of its session: the decoding runs on a thread of its own and publishes
// its pictures to the process's picture store.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>

#include "async/shared_flag.h"
#include "varno/platform/h264_decoder.h"
#include "viewer/decoder_loop.h"

namespace varno::video {

using OpenDecoder = std::function<std::expected<std::unique_ptr<platform::H264Decoder>, platform::H264DecodeError>()>;

// Ends once every sender of `jobs` is gone and the queue is empty, or at once when the decoder cannot be opened
// (which closes the queue for its senders). Cancelling the task does not cut the decoding short: the session's
// other tasks hold the senders, and their end ends it.
[[nodiscard]] boost::asio::awaitable<void> decode_pictures(viewer::DecodeReceiver jobs,
                                                           std::function<void(refine::BlockRequest)> send_refine_request,
                                                           std::shared_ptr<async::SharedFlag> keyframe_wanted,
                                                           std::shared_ptr<viewer::PictureState> state,
                                                           OpenDecoder open = platform::open_h264_decoder);

}  // namespace varno::video
