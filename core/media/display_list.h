#pragma once
// The sharer's displays and the one it shows. The viewer's session fills one from Welcome and every
// DisplayChanged and the sharing API reads it for the UI; the sharer's session keeps its own, from which those
// messages are built. Shared by reference counting between a session and the API.
#include <cstdint>
#include <mutex>
#include <vector>

namespace varno {

// One display of the sharer; id is the number in the system's display device name, never 0.
struct DisplayInfo {
  std::uint32_t id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const DisplayInfo&) const = default;
};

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

}  // namespace varno
