#pragma once
// Strict base64url (URL-safe alphabet, no padding): every text has exactly one decoding and every byte
// string exactly one encoding. "=" is refused anywhere, and the unused low bits of the last character must
// be zero.
#include <expected>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::access_token {

[[nodiscard]] std::string encode_base64url(wire::ByteView bytes);

// The decoded bytes, or a short description of the fault.
[[nodiscard]] std::expected<wire::Bytes, std::string> decode_base64url(std::string_view text);

}  // namespace varno::access_token
