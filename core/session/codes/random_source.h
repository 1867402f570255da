#pragma once
// Randomness for the identifiers and secrets that the session code draws. Every draw goes through a
// `RandomSource` so that a test can hand in fixed bytes or a failing generator.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>

#include "session/session_error.h"
#include "wire/secure_random.h"

namespace varno::session::inline codes {

// Fills every byte of the span, or answers false when the generator fails.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// Fills `out` from the source; a failing source gives Protocol "no system randomness".
[[nodiscard]] SessionResult<void> draw_random(std::span<std::uint8_t> out,
                                              const RandomSource& source = wire::secure_random);

}  // namespace varno::session::codes
