#pragma once
// Rules of the clipboard channel's text.
#include <cstddef>

#include "varno/share/v1/clipboard.pb.h"

namespace varno::share {

// At most this many bytes of UTF-8: senders send no longer text, and a longer one ends the clipboard read.
inline constexpr std::size_t clipboard_text_limit = 1'048'576;

[[nodiscard]] inline bool clipboard_text_within_limit(const v1::ClipboardText& message) {
  return message.text().size() <= clipboard_text_limit;
}

// A receiver ignores an empty text.
[[nodiscard]] inline bool clipboard_text_ignored(const v1::ClipboardText& message) { return message.text().empty(); }

}  // namespace varno::share
