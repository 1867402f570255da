#pragma once
// Connecting to a VNC server on the local network and starting the session behind a handle. The connect and the
// handshake each have a time limit, and cancelling the operation (the caller's cancellation slot) abandons a
// pending connect at once with `cancelled`.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "api/vnc/vnc_handle.h"
#include "api/vnc/vnc_session.h"
#include "protocol-vnc/rfb_handshake.h"
#include "varno/platform/clipboard.h"
#include "video/picture_store.h"

namespace varno::vnc {

struct VncTarget {
  std::string address;
  std::uint16_t port = 5900;
  std::optional<std::string> user;
  std::optional<std::string> password;
  bool mac = false;  // the server is a Mac: no clipboard following, its key mapping
};

struct VncServices {
  video::PictureStore* pictures = nullptr;            // none: the process-wide store
  std::shared_ptr<platform::Clipboard> clipboard;      // none: no clipboard following
  RandomFill random = wire::secure_random;
  std::chrono::milliseconds connect_limit{10'000};     // name resolution and TCP connect
  std::chrono::milliseconds handshake_limit{15'000};   // from the connection to a ready session
  VncTiming timings;
};

[[nodiscard]] boost::asio::awaitable<std::expected<std::shared_ptr<VncHandle>, VncFailure>> start_vnc(
    VncTarget target, VncServices services);

}  // namespace varno::vnc
