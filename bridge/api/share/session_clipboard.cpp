#include "api/share/session_clipboard.h"

#include "varno/platform/clipboard.h"
#include "wire/debug_log.h"

namespace varno::api {

SessionClipboard start_session_clipboard(boost::asio::any_io_executor executor, const session::RunningSession& session) {
  SessionClipboard pieces{.gate = session.clipboard,
                          .control = session.control_sender,
                          .writer = std::make_shared<clipboard::ClipboardWriter>(session.connection, session.clipboard),
                          .reader = std::make_shared<clipboard::ClipboardReader>(session.channels, session.clipboard),
                          .following = nullptr};
  auto desktop = platform::x11_clipboard("");
  if (!desktop) {
    wire::debug_log("no clipboard to follow: " + std::string(platform::text(desktop.error())));
    return pieces;
  }
  pieces.following = clipboard::ClipboardSync::start(
      std::move(executor),
      clipboard::ClipboardWiring{.writer = pieces.writer, .channels = session.channels, .gate = session.clipboard,
                                .clipboard = std::shared_ptr<platform::Clipboard>(std::move(*desktop))});
  return pieces;
}

}  // namespace varno::api
