#pragma once
// Offline checks of the tokens that the account service signs: compact JWTs with an Ed25519 signature
// (EdDSA), issuer "varno-account-api". Pure functions: no state, no clock, no logging.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::access_token {

// The outcome of a refused token; deliberately without text.
enum class TokenError : std::uint8_t {
  Malformed = 0,  // segments, header, encoding or claim set
  BadSignature = 1,
  WrongIssuerOrAudience = 2,
  Expired = 3,
};

using VerifyingKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view issuer = "varno-account-api";
inline constexpr std::string_view ticket_audience = "varno-unattended";
inline constexpr std::string_view staff_audience = "varno-staff";
inline constexpr std::string_view device_audience = "varno";

// An unattended-access ticket.
struct TicketClaims {
  std::string sub;
  std::string did;
  std::string tgt;
  std::string jti;
  std::uint64_t iat = 0;
  std::uint64_t exp = 0;
};

// A staff member's proof, bound to one join.
struct StaffClaims {
  std::string sub;
  std::string name;
  std::string join;
  std::uint64_t iat = 0;
  std::uint64_t exp = 0;
};

// A device's own access token.
struct DeviceClaims {
  std::string sub;
  std::string did;
  std::uint64_t iat = 0;
  std::uint64_t exp = 0;
};

// Whether signature is a valid Ed25519 signature of message under key.
[[nodiscard]] bool ed25519_verify(const VerifyingKey& key, wire::ByteView message, wire::ByteView signature);

// A 32-byte Ed25519 public key from base64url text (no padding), ignoring surrounding white space.
[[nodiscard]] std::expected<VerifyingKey, std::string> parse_verifying_key(std::string_view text);

// The payload bytes of a token whose header is the one accepted header and whose signature verifies; the
// payload is decoded only after the signature passed.
[[nodiscard]] std::expected<wire::Bytes, TokenError> decode_verified_payload(const VerifyingKey& key,
                                                                             std::string_view token);

// Each check reads its kind's claim set, demands the issuer and its audience, and refuses a token unless
// `now` < `exp`. Callers pass the current time minus the allowed clock skew (see token_moment).
[[nodiscard]] std::expected<TicketClaims, TokenError> verify_ticket(const VerifyingKey& key, std::string_view token,
                                                                    std::uint64_t now);
[[nodiscard]] std::expected<StaffClaims, TokenError> verify_staff_token(const VerifyingKey& key,
                                                                        std::string_view token, std::uint64_t now);
[[nodiscard]] std::expected<DeviceClaims, TokenError> verify_device_token(const VerifyingKey& key,
                                                                          std::string_view token, std::uint64_t now);

}  // namespace varno::access_token
