#include "session/codes/share_routes.h"

#include <algorithm>
#include <array>

namespace varno::session::inline codes {

SessionResult<std::string> ShareRoutes::code_from_prefix(std::string_view prefix, const RandomSource& source) {
  const bool digits_only = std::ranges::all_of(prefix, [](char c) { return c >= '0' && c <= '9'; });
  if ((prefix.size() != 4 && prefix.size() != 5) || !digits_only) {
    return std::unexpected(SessionError::protocol("a code prefix of the wrong shape"));
  }
  const std::size_t count = prefix.size() == 4 ? 5 : 7;
  std::string drawn;
  while (drawn.size() < count) {
    std::array<std::uint8_t, 1> byte{};
    if (auto got = draw_random(byte, source); !got) return std::unexpected(std::move(got.error()));
    // 250 is the largest multiple of 10 below 256: taking bytes under it keeps every digit equally likely.
    if (byte[0] >= 250) continue;
    drawn.push_back(static_cast<char>('0' + byte[0] % 10));
  }
  std::string code(prefix);
  code += drawn;
  code_prefix = std::string(prefix);
  code_secret = std::move(drawn);
  code_valid = true;
  return code;
}

std::optional<std::string> ShareRoutes::secret_for_route(std::int32_t route) const {
  if (route == no_route) return std::nullopt;
  if (route == link_route) {
    if (link_valid) return link_secret;
    return std::nullopt;
  }
  if (code_valid && code_secret) return *code_secret;
  return std::nullopt;
}

std::optional<std::string> ShareRoutes::usable_code() const {
  if (!code_valid || !code_secret) return std::nullopt;
  return code_prefix + *code_secret;
}

std::string share_link(std::string_view join_prefix, const ShareRoutes& routes) {
  std::string link(join_prefix);
  link += routes.session_id;
  link += '#';
  link += routes.link_secret;
  return link;
}

}  // namespace varno::session::codes
