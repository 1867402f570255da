#pragma once
// Hex text in tests: published vectors, what a peer prints, and bytes written as the protocol's examples write
// them ("0A 0A 08 02").
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "wire/bytes.h"
#include "wire/hex.h"

namespace varno::test {

// Reads pairs of hex digits in either case and skips spaces. A mistyped vector throws, which fails its test
// instead of quietly testing other bytes.
inline wire::Bytes from_hex(std::string_view text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
  };
  wire::Bytes out;
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    if (high < 0) {
      high = nibble(c);
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble(c)));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

// Lower-case digits, no spaces.
using varno::wire::to_hex;

}  // namespace varno::test
