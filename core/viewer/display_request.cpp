#include "viewer/display_request.h"

#include <vector>

namespace varno::viewer {

boost::asio::awaitable<std::expected<void, secure::SecureError>> send_display_request(
    share::v1::ControlMessage request, std::shared_ptr<secure::SharedControlSender> control,
    std::uint32_t sharer_minor) {
  if (sharer_minor < display_requests_minor) co_return std::expected<void, secure::SecureError>{};
  std::vector<share::v1::ControlMessage> messages(1);
  messages[0] = std::move(request);
  co_return co_await control->send(std::move(messages));
}

}  // namespace varno::viewer
