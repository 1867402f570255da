#include "access-token/base64url.h"

#include <array>

namespace varno::access_token {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t not_a_digit = 0xFF;

constexpr std::array<std::uint8_t, 256> digit_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(not_a_digit);
  for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

}  // namespace

std::string encode_base64url(wire::ByteView bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::uint8_t b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      out.push_back(alphabet[(bits >> held) & 0x3F]);
    }
  }
  if (held > 0) out.push_back(alphabet[(bits << (6 - held)) & 0x3F]);
  return out;
}

std::expected<wire::Bytes, std::string> decode_base64url(std::string_view text) {
  // A single character of a final group carries only 6 bits, less than one byte.
  if (text.size() % 4 == 1) return std::unexpected("invalid length");
  wire::Bytes out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t digit = digit_values[static_cast<std::uint8_t>(text[i])];
    if (digit == not_a_digit) return std::unexpected("invalid character at offset " + std::to_string(i));
    bits = (bits << 6) | digit;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  if ((bits & ((1u << held) - 1)) != 0) return std::unexpected("non-zero trailing bits");
  return out;
}

}  // namespace varno::access_token
