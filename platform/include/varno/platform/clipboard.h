#pragma once
// The desktop's clipboard as Unicode text. The calls may come from any thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "varno/platform/display_open_error.h"

namespace varno::platform {

// The largest text taken from another program: more is never sent anywhere, so it is not read at all.
inline constexpr std::size_t largest_clipboard_text = 1'048'576;

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Puts UTF-8 text on the clipboard; true when the clipboard now holds it.
  [[nodiscard]] virtual bool set_text(std::string_view text) = 0;

  // The clipboard's text as UTF-8 (ill-formed sequences replaced by U+FFFD), or none when it holds no text or a
  // text above largest_clipboard_text bytes. Reading another program's text can wait for it: not on a thread of
  // the asynchronous runtime.
  [[nodiscard]] virtual std::optional<std::string> text() = 0;

  // A number that changes whenever the clipboard gets a new owner.
  [[nodiscard]] virtual std::uint32_t sequence_number() = 0;
};

// The CLIPBOARD selection of the X display with this name (empty: DISPLAY), served from a thread of its own.
[[nodiscard]] std::expected<std::unique_ptr<Clipboard>, DisplayOpenError> x11_clipboard(std::string display_name);

}  // namespace varno::platform
