#include "wire/hex.h"

namespace varno::wire {

void push_hex(ByteView bytes, std::string& out) {
  static constexpr char digits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * bytes.size());
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
}

std::string to_hex(ByteView bytes) {
  std::string out;
  push_hex(bytes, out);
  return out;
}

}  // namespace varno::wire
