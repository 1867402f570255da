#pragma once
// Strict reading of a token's claim set from its JSON payload.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "wire/bytes.h"

namespace varno::access_token {

enum class Claim : std::uint8_t { iss, aud, sub, did, tgt, jti, name, join, iat, exp };

// Every claim any kind of token carries; a kind fills only the ones it asks for.
struct RawClaims {
  std::string iss, aud, sub, did, tgt, jti, name, join;
  std::uint64_t iat = 0;
  std::uint64_t exp = 0;
};

// Reads the payload as one JSON object (JSON white space around it and nothing else) holding each wanted
// claim exactly once: `iat` and `exp` as integers in 0..2^64-1 written without fraction, sign or exponent,
// the others as strings. Members with other names are skipped whatever their value. None on any fault.
[[nodiscard]] std::optional<RawClaims> read_claims(wire::ByteView payload, std::initializer_list<Claim> wanted);

}  // namespace varno::access_token
