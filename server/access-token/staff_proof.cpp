#include "access-token/staff_proof.h"

#include "access-token/access_token.h"
#include "wire/trim.h"
#include "wire/utf8.h"

namespace varno::access_token {

std::uint64_t token_moment(std::chrono::system_clock::time_point wall_clock) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(wall_clock.time_since_epoch()).count();
  const auto unix_seconds = seconds < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(seconds);
  return unix_seconds < clock_skew_seconds ? 0 : unix_seconds - clock_skew_seconds;
}

std::optional<std::string> verify_staff_proof(std::string_view key_text, wire::ByteView token,
                                              std::string_view expected_join,
                                              std::chrono::system_clock::time_point wall_clock) {
  if (token.empty() || expected_join.empty() || wire::trim_unicode_space(key_text).empty()) return std::nullopt;
  const auto key = parse_verifying_key(key_text);
  if (!key) return std::nullopt;
  if (!wire::is_utf8(token)) return std::nullopt;
  const auto claims = verify_staff_token(*key, wire::as_text(token), token_moment(wall_clock));
  if (!claims || claims->join != expected_join) return std::nullopt;
  const auto name = wire::trim_unicode_space(claims->name);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace varno::access_token
