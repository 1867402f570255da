#pragma once
#include "wire/bytes.h"

namespace varno::wire {

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_utf8(ByteView bytes) noexcept;
[[nodiscard]] inline bool is_utf8(std::string_view text) noexcept { return is_utf8(as_bytes(text)); }

}  // namespace varno::wire
