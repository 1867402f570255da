#pragma once
// The clipboard pieces of one running session, the same on the sharer's and the viewer's side: the writer that
// carries this computer's texts to the peer, the reader of the peer's texts on request, and the following of
// this desktop's clipboard.
#include <boost/asio/any_io_executor.hpp>

#include <memory>

#include "api/clipboard/clipboard_reader.h"
#include "api/clipboard/clipboard_sync.h"
#include "api/clipboard/clipboard_writer.h"
#include "session/running/running_session.h"

namespace varno::api {

struct SessionClipboard {
  session::ClipboardGate gate;
  std::shared_ptr<secure::SharedControlSender> control;
  std::shared_ptr<clipboard::ClipboardWriter> writer;
  std::shared_ptr<clipboard::ClipboardReader> reader;
  // Null when this desktop's clipboard cannot be reached: the session then follows no clipboard.
  std::shared_ptr<clipboard::ClipboardSync> following;
};

// Makes the pieces over the session's channels and starts following on `executor`.
[[nodiscard]] SessionClipboard start_session_clipboard(boost::asio::any_io_executor executor,
                                                       const session::RunningSession& session);

}  // namespace varno::api
