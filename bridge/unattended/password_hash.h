#pragma once
// Salted, memory-hard hashes of unattended-entry passwords as PHC strings. Each hash or check takes 64 MiB and
// three passes over it: call these from a worker or blocking pool, never from the UI thread or the runtime.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varno::unattended {

using PasswordSalt = std::array<std::uint8_t, 16>;

// 16 bytes from the system's generator; a generator that fails ends the process.
[[nodiscard]] PasswordSalt new_password_salt();

// Argon2id, version 19, m=65536 KiB, t=3, p=1, 32-byte output, as its PHC string; none when hashing fails.
[[nodiscard]] std::optional<std::string> hash_password(std::string_view password, const PasswordSalt& salt);

// Whether the password matches the PHC string, with the string's own algorithm, version, parameters and salt. A
// string that does not parse matches nothing.
[[nodiscard]] bool password_matches(std::string_view password, const std::string& phc);

}  // namespace varno::unattended
