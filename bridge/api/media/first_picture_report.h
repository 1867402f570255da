#pragma once
// The viewer's report that video is getting through (FirstFrameReceived): sent once, as soon as the decoder has
// produced a picture, or 3 s after the first frames arrived when none decoded by then.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "async/clock.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "viewer/decoder_loop.h"
#include "viewer/video_receiver.h"

namespace varno::media_api {

inline constexpr std::chrono::milliseconds first_picture_poll{100};
inline constexpr std::chrono::seconds first_picture_grace{3};

// Looks every 100 ms; a failed send is not retried. Ends after its one send, or when cancelled.
[[nodiscard]] boost::asio::awaitable<void> report_first_picture(std::shared_ptr<secure::SharedControlSender> control,
                                                                std::shared_ptr<viewer::VideoCounters> counters,
                                                                std::shared_ptr<viewer::PictureState> picture,
                                                                std::shared_ptr<async::Clock> clock);

}  // namespace varno::media_api
