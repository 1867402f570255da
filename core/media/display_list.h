#pragma once
// The sharer's displays and the one it shows. The viewer's session fills one from Welcome and every
// DisplayChanged and the sharing API reads it for the UI; the sharer's session keeps its own, from which those
// messages are built. Shared by reference counting between a session and the API.
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/display_info.h"

namespace varno::media {

struct Displays {
  std::vector<DisplayInfo> displays;
  std::uint32_t shown = 0;

  bool operator==(const Displays&) const = default;
};

class DisplayList {
 public:
  // Replaces both the list and the shown display.
  void set(std::vector<DisplayInfo> displays, std::uint32_t shown);
  // A copy of both.
  [[nodiscard]] Displays get() const;

 private:
  mutable std::mutex lock_;
  Displays current_;
};

}  // namespace varno::media
