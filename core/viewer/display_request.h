#pragma once
// The viewer's requests about the sharer's picture, ShowDisplay and PauseVideo. A sharer of protocol minor 4 or
// less does not know them: they are dropped for it, and the caller sees success.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "varno/share/v1/control.pb.h"

namespace varno::viewer {

// The oldest sharer protocol minor that takes display requests.
inline constexpr std::uint32_t display_requests_minor = 5;

// Sends the request under the control sender's lock, or nothing to an older sharer; the send's failure is returned.
[[nodiscard]] boost::asio::awaitable<std::expected<void, secure::SecureError>> send_display_request(
    share::v1::ControlMessage request, std::shared_ptr<secure::SharedControlSender> control,
    std::uint32_t sharer_minor);

}  // namespace varno::viewer
