#pragma once
// The displays watcher: tells the viewer when the sharer's set of displays or the shown display changes, from
// the capture's notices of the display it captures, only when that differs from what the viewer was last told
// (kept in the session's display list).
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "async/queue.h"
#include "media/display_info.h"
#include "media/display_list.h"
#include "protocol-share/secure/shared_control_sender.h"

namespace varno::media_api {

using ListDisplays = std::function<std::vector<media::DisplayInfo>()>;

// The list that the viewer is told of: the displays when there are two or more, else none (and shown display 0).
[[nodiscard]] media::Displays announced_displays(std::vector<media::DisplayInfo> displays, std::uint32_t shown);

// For each notice, lists the displays again and sends DisplayChanged when the list or the shown display differs
// from `told`, which then holds the new ones. Ends when the notices close or a send fails.
[[nodiscard]] boost::asio::awaitable<void> watch_displays(std::shared_ptr<async::Queue<std::uint32_t>> notices,
                                                          std::shared_ptr<media::DisplayList> told, ListDisplays list,
                                                          std::shared_ptr<secure::SharedControlSender> control);

}  // namespace varno::media_api
