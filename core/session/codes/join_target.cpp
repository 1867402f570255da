#include "session/codes/join_target.h"

#include "wire/trim.h"

namespace varno::session::inline codes {
namespace {

// The length of the white-space character at the start of `text`, 0 when it starts with something else.
std::size_t leading_space_len(std::string_view text) {
  for (auto space : wire::detail::unicode_spaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string join_prefix(std::string_view site_address) {
  std::string prefix(site_address);
  prefix += "/j/";
  return prefix;
}

SessionResult<JoinTarget> parse_join_target(std::string_view text, std::string_view join_prefix) {
  if (text.find("://") != std::string_view::npos) return parse_join_link(text, join_prefix);
  return parse_join_code(text);
}

SessionResult<JoinTarget> parse_join_link(std::string_view text, std::string_view join_prefix) {
  text = wire::trim_unicode_space(text);
  if (!text.starts_with(join_prefix)) return std::unexpected(SessionError::invalid_target());
  text.remove_prefix(join_prefix.size());
  const auto hash = text.find('#');
  if (hash == std::string_view::npos || hash == 0 || hash + 1 == text.size()) {
    return std::unexpected(SessionError::invalid_target());
  }
  return JoinLink{std::string(text.substr(0, hash)), std::string(text.substr(hash + 1))};
}

SessionResult<JoinTarget> parse_join_code(std::string_view text) {
  std::string digits;
  while (!text.empty()) {
    if (const auto space = leading_space_len(text); space > 0) {
      text.remove_prefix(space);
      continue;
    }
    if (text.front() < '0' || text.front() > '9') return std::unexpected(SessionError::invalid_target());
    digits.push_back(text.front());
    text.remove_prefix(1);
  }
  std::size_t prefix_len = 0;
  if (digits.size() == 9) {
    prefix_len = 4;
  } else if (digits.size() == 12) {
    prefix_len = 5;
  } else {
    return std::unexpected(SessionError::invalid_target());
  }
  return JoinCode{digits.substr(0, prefix_len), digits.substr(prefix_len)};
}

}  // namespace varno::session::codes
