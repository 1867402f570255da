#pragma once
// Lower-case hexadecimal text: how the session code writes the identifiers and secrets it draws.
#include <cstddef>
#include <expected>
#include <string>

#include "session/codes/random_source.h"
#include "session/session_error.h"
#include "wire/bytes.h"

namespace varno::session::inline codes {

// Appends each byte as two lower-case hexadecimal digits, high half first.
void push_hex(ByteView bytes, std::string& out);

// `byte_count` random bytes as 2 × byte_count hexadecimal digits; no byte is drawn for a count of 0.
[[nodiscard]] SessionResult<std::string> random_hex(std::size_t byte_count, const RandomSource& source = system_random);

}  // namespace varno::session::codes
