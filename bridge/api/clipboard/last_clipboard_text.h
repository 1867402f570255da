#pragma once
// The last clipboard text exchanged with the other side. A text that came from there is remembered, so that
// seeing it again on the local clipboard is not taken for a new copy and sent back. Used under its owner's lock.
#include <optional>
#include <string>
#include <string_view>

namespace varno::clipboard {

class LastClipboardText {
 public:
  // False for an empty text or the stored one; otherwise stores the text and answers true.
  bool note_if_new(std::string_view text) {
    if (text.empty() || (last_ && *last_ == text)) return false;
    last_ = std::string(text);
    return true;
  }
  void remember(std::string_view text) { last_ = std::string(text); }

 private:
  std::optional<std::string> last_;
};

}  // namespace varno::clipboard
