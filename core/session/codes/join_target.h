#pragma once
// What a viewer aims a join at: a join link or a join code that it typed or opened, or one of the signed-in
// user's own devices.
//
// A link is the join prefix, the share's session id, "#" and the pairing secret; the secret rides in the
// fragment, so the signalling server only ever learns the session id. A code is 9 or 12 digits: a 4- or
// 5-digit prefix that the server routes by, then 5 or 7 digits that the sharer drew, which are the secret.
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "protocol-share/secure/secret.h"
#include "session/codes/own_device.h"
#include "session/session_error.h"

namespace varno::session::inline codes {

struct JoinLink {
  std::string session_id;
  std::string secret;

  bool operator==(const JoinLink&) const = default;
};

struct JoinCode {
  std::string prefix;  // 4 or 5 digits, sent in JoinByCode
  std::string rest;    // 5 or 7 digits, the pairing secret

  bool operator==(const JoinCode&) const = default;
};

// The viewer asks the device through the server; both sides agree the pairing secret from their device keys.
struct JoinOwnDevice {
  std::string device_id;
  secure::Key32 private_key;                 // this device's
  own_device::PublicKey device_key;  // the other device's
};

using JoinTarget = std::variant<JoinLink, JoinCode, JoinOwnDevice>;

// The start of every join link: the web site's address (a setting) followed by "/j/". Links are made with it
// and only links that begin with it are accepted.
[[nodiscard]] std::string join_prefix(std::string_view site_address);

// A text holding "://" anywhere is read as a link, anything else as a code.
[[nodiscard]] SessionResult<JoinTarget> parse_join_target(std::string_view text, std::string_view join_prefix);
// White space around the link is ignored; the prefix must match byte for byte, and both the session id and the
// secret (everything after the first "#") must be non-empty.
[[nodiscard]] SessionResult<JoinTarget> parse_join_link(std::string_view text, std::string_view join_prefix);
// White space anywhere is ignored; every other character must be an ASCII digit, 9 or 12 of them.
[[nodiscard]] SessionResult<JoinTarget> parse_join_code(std::string_view text);

}  // namespace varno::session::codes
