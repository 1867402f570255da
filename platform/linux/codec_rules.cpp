// The codec rules that do not depend on the backend: the bit-rate hysteresis and the IDR scan.
#include "varno/platform/h264_encoder.h"

namespace varno::platform {

bool bit_rate_moves(std::uint32_t current, std::uint32_t wanted) noexcept {
  const double base = current == 0 ? 1.0 : static_cast<double>(current);
  const double ratio = static_cast<double>(wanted) / base;
  return ratio < 0.95 || ratio > 1.05;
}

bool contains_idr(wire::ByteView bytes) noexcept {
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 5) return true;
  return false;
}

}  // namespace varno::platform
