#include "api/vnc/vnc_clipboard.h"

#include "api/clipboard/peer_text_write.h"
#include "protocol-vnc/clipboard_text.h"

namespace varno::vnc {

VncClipboard::VncClipboard(std::shared_ptr<platform::Clipboard> clipboard)
    : clipboard_(std::move(clipboard)), last_sequence_(clipboard_->sequence_number()) {}

std::optional<wire::Bytes> VncClipboard::poll_local() {
  {
    std::lock_guard b(lock_b_);
    const std::uint32_t sequence = clipboard_->sequence_number();
    if (sequence == last_sequence_) return std::nullopt;
    last_sequence_ = sequence;
  }
  const auto text = clipboard_->text();
  if (!text) return std::nullopt;
  {
    std::lock_guard a(lock_a_);
    if (!last_text_.note_if_new(*text)) return std::nullopt;
  }
  return text_to_server(*text);
}

void VncClipboard::apply_server_text(wire::ByteView bytes) {
  const std::string text = text_from_server(bytes);
  if (text.empty()) return;
  {
    std::lock_guard a(lock_a_);
    last_text_.remember(text);
  }
  std::lock_guard b(lock_b_);
  clipboard::write_peer_text(*clipboard_, text, last_sequence_);
}

}  // namespace varno::vnc
