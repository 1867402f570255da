#pragma once
// Clipboard following of a running session, the same on both sides: a watcher that sends every new text copied
// on this computer to the peer, and a receiver that puts every text from the peer on this computer's clipboard.
// A text that came from the peer is never sent back, and the receiver's own writes never count as new copies.
// Only plain text is followed, and only while the session's clipboard gate is open: a copy made or a text
// received while it is closed is dropped, not kept for later.
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "api/clipboard/clipboard_writer.h"
#include "async/task_group.h"
#include "session/control/clipboard_gate.h"
#include "session/channels/session_channels.h"
#include "varno/platform/clipboard.h"

namespace varno::clipboard {

// What the share and join paths hand over when their session starts.
struct ClipboardWiring {
  // The session's writer, shared with the UI's own sends.
  std::shared_ptr<ClipboardWriter> writer;
  // The peer opens its clipboard channel here with its first text.
  std::shared_ptr<session::SessionChannels> channels;
  session::ClipboardGate gate;
  // This computer's clipboard (platform::x11_clipboard of the desktop).
  std::shared_ptr<platform::Clipboard> clipboard;
  // How often the watcher looks at the clipboard's change number.
  std::chrono::milliseconds poll_interval{500};
};

class ClipboardSync {
 public:
  // Notes the clipboard's current change number (so nothing already on it is sent) and starts the watcher and
  // the receiver on a strand of the executor. Neither is restarted when it ends.
  [[nodiscard]] static std::unique_ptr<ClipboardSync> start(boost::asio::any_io_executor executor,
                                                            ClipboardWiring wiring);
  ClipboardSync(const ClipboardSync&) = delete;
  ClipboardSync& operator=(const ClipboardSync&) = delete;
  // Stops both tasks, as stop() does.
  ~ClipboardSync();

  // Asks both tasks to end and returns at once; the clipboard keeps its last content.
  void stop();
  // Stops both tasks and waits for them for `limit` at most; true when both have ended.
  [[nodiscard]] boost::asio::awaitable<bool> stop_and_wait(std::chrono::steady_clock::duration limit);

 private:
  explicit ClipboardSync(boost::asio::any_io_executor executor);

  async::TaskGroup tasks_;
};

}  // namespace varno::clipboard
