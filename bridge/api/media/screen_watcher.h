#pragma once
// The screen watcher: tells the viewer when the sharer's screen becomes hidden from capture and visible again,
// from the capture's screen notices, only when that differs from what the viewer was last told.
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "async/queue.h"
#include "protocol-share/secure/shared_control_sender.h"

namespace varno::media_api {

// Sends ScreenHidden for each change, starting from "visible". Ends when the notices close or a send fails.
[[nodiscard]] boost::asio::awaitable<void> watch_screen(std::shared_ptr<async::Queue<bool>> notices,
                                                        std::shared_ptr<secure::SharedControlSender> control);

}  // namespace varno::media_api
