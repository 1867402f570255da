#pragma once
// One text from the peer on request (JoinHandle_next_clipboard_text, ShareHandle_next_clipboard_text): the
// handle's own reader of a peer clipboard channel, taken at the first call and kept for the later ones. It
// competes with clipboard following for the peer's channels, so the UI does not call it while following runs.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "async/lock.h"
#include "protocol-share/secure/message_reader.h"
#include "session/control/clipboard_gate.h"
#include "session/channels/session_channels.h"

namespace varno::clipboard {

class ClipboardReader {
 public:
  ClipboardReader(std::shared_ptr<session::SessionChannels> channels, session::ClipboardGate gate);
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // The next non-empty text that arrives while the gate is open; nothing on any failure (no channel, a broken
  // or oversize message, the channel's end). A cancelled wait ends with operation_aborted.
  [[nodiscard]] boost::asio::awaitable<std::optional<std::string>> next_peer_text();

 private:
  std::shared_ptr<session::SessionChannels> channels_;
  session::ClipboardGate gate_;
  async::Lock turn_;
  std::optional<secure::MessageReader> channel_;  // under turn_
};

}  // namespace varno::clipboard
