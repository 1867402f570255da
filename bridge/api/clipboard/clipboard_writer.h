#pragma once
// The session's side of the clipboard channel that carries this computer's texts to the peer. The channel is
// opened with the first text sent, and its write half is kept for the rest of the session. Clipboard following
// and the UI's own sends (JoinHandle_send_clipboard_text) write through the same writer, one text at a time.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "async/lock.h"
#include "api_types.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/record_stream.h"
#include "session/control/clipboard_gate.h"

namespace varno::clipboard {

class ClipboardWriter {
 public:
  // The connection opens the channel; the gate decides, at each send, whether a text may go.
  ClipboardWriter(secure::SecureConnection connection, session::ClipboardGate gate);
  ClipboardWriter(const ClipboardWriter&) = delete;
  ClipboardWriter& operator=(const ClipboardWriter&) = delete;

  // Sends one text: notOpen when the gate is closed, tooLong above 1 MiB of UTF-8 (nothing is sent then),
  // failed when the channel cannot be opened (a later send tries again) or written, else sent.
  [[nodiscard]] boost::asio::awaitable<api::ClipboardSendStatus> send(std::string text);

 private:
  secure::SecureConnection connection_;
  session::ClipboardGate gate_;
  async::Lock turn_;
  std::optional<secure::RecordWriter> channel_;  // under turn_
};

}  // namespace varno::clipboard
