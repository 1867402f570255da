#pragma once
#include <cstdint>

namespace varno::media {

// One display of the sharer; id is the number in the system's display device name, never 0.
struct DisplayInfo {
  std::uint32_t id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const DisplayInfo&) const = default;
};

}  // namespace varno::media
