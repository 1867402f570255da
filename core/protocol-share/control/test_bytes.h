#pragma once
// Byte vectors written the way the protocol's examples write them: "0A 0A 08 02".
#include <cstdlib>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::share::test {

inline Bytes hex(std::string_view text) {
  Bytes out;
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    digits.push_back(c);
    if (digits.size() == 2) {
      out.push_back(static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
      digits.clear();
    }
  }
  return out;
}

inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace varno::share::test
