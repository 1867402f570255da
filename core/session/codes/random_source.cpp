#include "session/codes/random_source.h"

namespace varno::session::inline codes {

SessionResult<void> draw_random(std::span<std::uint8_t> out, const RandomSource& source) {
  if (!source(out)) return std::unexpected(SessionError::protocol("no system randomness"));
  return {};
}

}  // namespace varno::session::codes
