#include "session/codes/hex_text.h"

#include <sodium/utils.h>

namespace varno::session::inline codes {

SessionResult<std::string> random_hex(std::size_t byte_count, const RandomSource& source) {
  std::string text;
  if (byte_count == 0) return text;
  wire::Bytes drawn(byte_count);
  auto got = draw_random(drawn, source);
  if (got) wire::push_hex(drawn, text);
  // The bytes become secrets such as a link's pairing secret: leave no copy behind.
  sodium_memzero(drawn.data(), drawn.size());
  if (!got) return std::unexpected(std::move(got.error()));
  return text;
}

}  // namespace varno::session::codes
