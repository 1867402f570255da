#pragma once
// Random identifiers and secrets as lower-case hexadecimal text, as the session code draws them.
#include <cstddef>
#include <expected>
#include <string>

#include "session/codes/random_source.h"
#include "session/session_error.h"
#include "wire/bytes.h"
#include "wire/hex.h"

namespace varno::session::inline codes {

// `byte_count` random bytes as 2 × byte_count hexadecimal digits; no byte is drawn for a count of 0.
[[nodiscard]] SessionResult<std::string> random_hex(std::size_t byte_count,
                                                    const RandomSource& source = wire::secure_random);

}  // namespace varno::session::codes
