#pragma once
// The sharer's video sender as a task of the running share: it runs the video sender, passes the capture's
// give-up on to the share while it runs, logs how it ended and then raises the share's notice that it ended.
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "async/wake.h"
#include "host/video_sender.h"

namespace varno::media_api {

// Runs until the frames close, a send fails or a frame cannot be split; meanwhile each wake-up of `gave_up` (the
// share sink's) wakes one waiter of `capture_gave_up`. Then writes "video sender ended: " with the outcome and
// wakes one waiter of `ended` (kept when nobody waits).
[[nodiscard]] boost::asio::awaitable<void> send_video(host::VideoSenderWiring wiring,
                                                      std::shared_ptr<async::Wake> gave_up,
                                                      std::shared_ptr<async::Wake> capture_gave_up,
                                                      std::shared_ptr<async::Wake> ended);

}  // namespace varno::media_api
