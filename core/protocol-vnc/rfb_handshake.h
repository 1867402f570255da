#pragma once
// The computations of the RFB handshake, apart from the connection: the version line, the choice of security
// type, the VNC password response and the Apple sign-in's key exchange.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol-vnc/vnc_error.h"
#include "wire/bytes.h"
#include "wire/secure_random.h"

namespace varno::vnc {

// Fills every byte of the span, or answers false when the generator fails. Tests hand in fixed bytes.
using RandomFill = std::function<bool(std::span<std::uint8_t>)>;

// A user name and a password; an empty one counts as not given.
struct Credentials {
  std::string user;
  std::string password;
};

enum SecurityType : std::uint8_t { security_none = 1, security_vnc = 2, security_apple = 30 };

// The minor version to speak (3, 7 or 8) for the server's 12-byte version line.
[[nodiscard]] VncResult<int> parse_version_line(wire::ByteView line);

// The 12-byte answer for a chosen minor version.
[[nodiscard]] wire::Bytes version_answer(int minor);

// The type to use among those the server offers (RFB 3.7 and later).
[[nodiscard]] VncResult<std::uint8_t> choose_security(wire::ByteView offered, const Credentials& credentials);

// The 16-byte answer to a VNC Authentication challenge: DES with the password's first eight bytes, each
// bit-reversed, as the key.
[[nodiscard]] wire::Bytes vnc_auth_response(std::string_view password, wire::ByteView challenge);

struct AppleParameters {
  std::uint16_t generator = 0;
  wire::Bytes modulus;     // n bytes, big-endian
  wire::Bytes server_key;  // n bytes, big-endian
};

// Refuses parameters under which the exchange would protect nothing: a generator below 2, a modulus shorter
// than 128 bytes or longer than 512, a server key outside 2 .. modulus − 2.
[[nodiscard]] VncResult<void> check_apple_parameters(const AppleParameters& parameters);

// What the client sends for the Apple sign-in: the 128-byte credential block encrypted with AES-128-ECB under
// the MD5 of the shared secret, then the client's public key, each number n bytes big-endian.
[[nodiscard]] VncResult<wire::Bytes> apple_sign_in_response(const AppleParameters& parameters, std::string_view user,
                                                            std::string_view password, const RandomFill& random);

}  // namespace varno::vnc
