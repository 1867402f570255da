#pragma once
// The server's side of an RFB 3.8 start without security, played on a scripted peer: the version, the security
// type, the result, and ServerInit with the given screen size and desktop name after the client's ClientInit.
// The client's SetPixelFormat and SetEncodings that follow are read too.
#include <cstdint>
#include <string_view>

#include "scripted_peer.h"
#include "wire/bytes.h"

namespace varno::test {

// ServerInit with the screen size and desktop name, and a pixel format of zeros.
inline wire::Bytes rfb_server_init(std::uint16_t width, std::uint16_t height, std::string_view name) {
  wire::Bytes init;
  wire::append_be(init, width);
  wire::append_be(init, height);
  init.resize(init.size() + 16, 0);
  wire::append_be(init, static_cast<std::uint32_t>(name.size()));
  init.insert(init.end(), name.begin(), name.end());
  return init;
}

// Accepts the client and plays the start; false at the first step that did not go as scripted.
inline bool serve_rfb_start(ScriptedPeer& server, std::uint16_t width, std::uint16_t height,
                            std::string_view name) {
  return server.accept() && server.write(wire::as_bytes("RFB 003.008\n")) && server.read(12) &&
         server.write(wire::Bytes{1, 1}) && server.read(1) && server.write(wire::Bytes{0, 0, 0, 0}) &&
         server.read(1) && server.write(rfb_server_init(width, height, name)) && server.read(44);
}

}  // namespace varno::test
