#pragma once
// The RFB exchange on a connected socket: version, security, ClientInit and ServerInit, then the pixel format
// and encodings that the reader expects. Has no time limit of its own; the caller races it with one.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "protocol-vnc/rfb_handshake.h"
#include "protocol-vnc/vnc_client.h"

namespace varno::vnc {

struct RfbSession {
  std::unique_ptr<VncClient> client;
  std::string name;                // the desktop name from ServerInit
  SharedScreenSize screen_size;    // follows DesktopSize at once; the writer reads it
};

[[nodiscard]] boost::asio::awaitable<VncResult<RfbSession>> rfb_connect(
    std::shared_ptr<boost::asio::ip::tcp::socket> socket, Credentials credentials, RandomFill random);

}  // namespace varno::vnc
