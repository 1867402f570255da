#pragma once
// The bridge between the local clipboard and a VNC server's cut texts. Lock A guards the last text, lock B the
// clipboard's sequence number as last seen or caused here; they are never held together.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "api/clipboard/last_clipboard_text.h"
#include "varno/platform/clipboard.h"
#include "wire/bytes.h"

namespace varno::vnc {

class VncClipboard {
 public:
  // What is on the clipboard now counts as seen: it is sent only when copied again.
  explicit VncClipboard(std::shared_ptr<platform::Clipboard> clipboard);

  // The bytes of a ClientCutText when the local clipboard holds a text copied since the last look that was not
  // exchanged already; nothing otherwise.
  [[nodiscard]] std::optional<wire::Bytes> poll_local();

  // Puts a server's cut text on the local clipboard, as it came (no line-end conversion).
  void apply_server_text(wire::ByteView bytes);

 private:
  std::shared_ptr<platform::Clipboard> clipboard_;
  std::mutex lock_a_;
  clipboard::LastClipboardText last_text_;
  std::mutex lock_b_;
  std::uint32_t last_sequence_ = 0;
};

}  // namespace varno::vnc
