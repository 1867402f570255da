#include "session/codes/random_source.h"

#include <sys/random.h>

#include <cerrno>

namespace varno::session::inline codes {

bool system_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

SessionResult<void> draw_random(std::span<std::uint8_t> out, const RandomSource& source) {
  if (!source(out)) return std::unexpected(SessionError::protocol("no system randomness"));
  return {};
}

}  // namespace varno::session::codes
