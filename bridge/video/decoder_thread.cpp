#include "video/decoder_thread.h"

#include "async/blocking.h"
#include "video/picture_store.h"

namespace varno::video {

boost::asio::awaitable<void> decode_pictures(viewer::DecodeReceiver jobs,
                                             std::function<void(refine::BlockRequest)> send_refine_request,
                                             std::shared_ptr<SharedFlag> keyframe_wanted,
                                             std::shared_ptr<viewer::PictureState> state, OpenDecoder open) {
  auto decoding = async::run_blocking(
      [parts = viewer::DecoderParts{std::move(jobs), std::move(send_refine_request), std::move(keyframe_wanted),
                                    std::move(state), [](Picture picture) { show_picture(std::move(picture)); }},
       open = std::move(open)]() mutable {
        auto decoder = open();
        // Dropping the parts closes the queue.
        if (decoder) viewer::run_decoder(std::move(*decoder), std::move(parts));
        return true;
      });
  (void)co_await std::move(decoding);
}

}  // namespace varno::video
