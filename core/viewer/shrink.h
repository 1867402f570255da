#pragma once
// Shrinks pictures for the viewer with an area-averaging (box) filter, applied first along rows and then along
// columns, with 14-bit fixed-point weights. It only shrinks: other requests give an unchanged copy.
#include <cstdint>
#include <vector>

#include "media/picture.h"

namespace varno::shrink {

inline constexpr std::uint32_t weight_one = 16384;

// The source samples that one destination sample averages: consecutive indices from first, with weights that add
// up to exactly weight_one.
struct WeightEntry {
  std::uint32_t first = 0;
  std::vector<std::uint32_t> weights;

  bool operator==(const WeightEntry&) const = default;
};

// The weights for shrinking an axis of source_length samples to destination_length (at least 1).
[[nodiscard]] std::vector<WeightEntry> box_weights(std::uint32_t source_length, std::uint32_t destination_length);

// The picture scaled to width × height, or an unchanged copy unless 1 ≤ width ≤ the picture's width,
// 1 ≤ height ≤ its height, the size differs, and the buffer holds exactly its width × height pixels. The four
// bytes of a pixel are filtered alike, so the channel order does not matter.
[[nodiscard]] media::Picture shrink_picture(const media::Picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace varno::shrink
