#include "video/decoder_thread.h"

#include <string>
#include <thread>

#include "async/blocking.h"
#include "video/picture_store.h"
#include "wire/debug_log.h"

namespace varno::video {

boost::asio::awaitable<void> decode_pictures(viewer::DecodeReceiver jobs,
                                             std::function<void(refine::BlockRequest)> send_refine_request,
                                             std::shared_ptr<async::SharedFlag> keyframe_wanted,
                                             std::shared_ptr<viewer::PictureState> state, OpenDecoder open) {
  // The decoder lives as long as the session: a thread of its own, not one of the blocking pool. The wait is made
  // before it is awaited: with the closure as a temporary of the co_await's expression, GCC 12 destroys it twice.
  std::jthread thread;
  auto decoding = async::run_on_thread(
      thread, "varno-decoder",
      [wiring = viewer::DecoderWiring{std::move(jobs), std::move(send_refine_request), std::move(keyframe_wanted),
                                    std::move(state), [](media::Picture picture) { show_picture(std::move(picture)); }},
       open = std::move(open)]() mutable {
        auto decoder = open();
        // Dropping the wiring drops the job queue's receiving end, which closes it.
        if (decoder)
          viewer::run_decoder(std::move(*decoder), std::move(wiring));
        else
          wire::debug_logf("decoder not opened: %s", std::string(platform::text(decoder.error())).c_str());
      });
  co_await std::move(decoding);
}

}  // namespace varno::video
