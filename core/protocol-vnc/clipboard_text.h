#pragma once
// Clipboard texts as RFB carries them: ISO 8859-1 by the protocol's letter, though many servers send UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::vnc {

// UTF-8 when the bytes are valid UTF-8, else ISO 8859-1 (one character per byte); the result is UTF-8.
[[nodiscard]] std::string text_from_server(wire::ByteView bytes);

// CRLF becomes LF; ISO 8859-1 when every character fits, else UTF-8; nothing when the result would be longer
// than 1,048,576 bytes.
[[nodiscard]] std::optional<wire::Bytes> text_to_server(std::string_view text);

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string utf8_lossy(wire::ByteView bytes);

// The characters of UTF-8 text; an ill-formed sequence gives U+FFFD.
[[nodiscard]] std::u32string utf8_characters(std::string_view text);

}  // namespace varno::vnc
