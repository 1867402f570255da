#pragma once
// JPEG pictures within a byte budget, for device snapshots and photos.
#include <array>
#include <cstdint>
#include <optional>

#include "wire/bytes.h"

namespace varno::snapshot {

// Tried in this order until one fits.
inline constexpr std::array<int, 6> quality_ladder = {85, 75, 65, 55, 45, 35};

// `rgba` is width × height pixels of red, green, blue and alpha (alpha is not stored), rows from the top. None when
// a side is 0 or above 65535, the byte count is not width × height × 4, or no quality of the ladder fits in
// max_bytes.
[[nodiscard]] std::optional<wire::Bytes> encode_jpeg(wire::ByteView rgba, std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t max_bytes);

}  // namespace varno::snapshot
