#pragma once
// The check behind "which staff member is asking": a staff proof that a viewer's access request carries.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::access_token {

// Tokens are accepted until this long after their expiry, to allow for clocks that run apart.
inline constexpr std::uint64_t clock_skew_seconds = 300;

// The moment that token expiry is compared with: whole seconds since the Unix epoch (0 for a clock before
// it), less the clock skew, not going below 0.
[[nodiscard]] std::uint64_t token_moment(std::chrono::system_clock::time_point wall_clock);

// The trimmed name of the staff member whose proof this is: a staff token signed with the key, valid at
// token_moment(wall_clock) and bound to `expected_join`. None for every fault, without detail.
[[nodiscard]] std::optional<std::string> verify_staff_proof(
    std::string_view key_text, wire::ByteView token, std::string_view expected_join,
    std::chrono::system_clock::time_point wall_clock = std::chrono::system_clock::now());

}  // namespace varno::access_token
