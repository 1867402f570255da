#pragma once
// The two routes by which viewers reach an open share, and the pairing secret that belongs to each.
//
// The link route names the share's session id and carries a secret of the sharer's in its fragment. The code
// route is a server-issued prefix followed by digits that the sharer draws; those digits are the code's secret.
// The open share keeps one of these records and clears a route's flag when it voids the route.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "session/codes/random_source.h"
#include "session/session_error.h"

namespace varno::session::inline codes {

// Route numbers as JoinRequested.route and VoidRoute.route carry them; 0 names no route.
inline constexpr std::int32_t no_route = 0;
inline constexpr std::int32_t link_route = 1;
inline constexpr std::int32_t code_route = 2;

struct ShareRoutes {
  // ShareRegistered.session_id: the link's path part.
  std::string session_id;
  // The link route's pairing secret: 32 hexadecimal digits, or an own-device secret of 64.
  std::string link_secret;
  // The server's prefix and the digits the sharer drew for the current code; none until a code was issued.
  std::string code_prefix{};
  std::optional<std::string> code_secret{};
  bool link_valid = true;
  bool code_valid = false;

  // Draws the secret digits for a prefix from BackupCodeIssued (5 after a 4-digit prefix, 7 after a 5-digit
  // one), keeps them as the code secret in place of any earlier code's, marks the code route valid and returns
  // the whole code. A prefix of another shape gives Protocol "a code prefix of the wrong shape" and a failing
  // generator Protocol "no system randomness"; either leaves the routes as they were.
  [[nodiscard]] SessionResult<std::string> code_from_prefix(std::string_view prefix,
                                                            const RandomSource& source = wire::secure_random);

  // The secret to pair with for a JoinRequested.route: the link secret for the link route while it is valid;
  // for any other number but 0, the code secret while a code is valid; otherwise none.
  [[nodiscard]] std::optional<std::string> secret_for_route(std::int32_t route) const;

  // The whole current code while it is valid; none before the first code and once it is used up or voided.
  [[nodiscard]] std::optional<std::string> usable_code() const;
};

// The join link of the share: the join prefix, the session id, "#" and the link secret.
[[nodiscard]] std::string share_link(std::string_view join_prefix, const ShareRoutes& routes);

}  // namespace varno::session::codes
