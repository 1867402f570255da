#pragma once
// Watches the number's corner of the picture on the viewer's X display (see marked_screen.h): reads it from the X
// server as often as it answers and records, for every new number, how long after it was put on the sharer's screen it
// appeared on this one. The watch sees what a person in front of the viewer's screen would see.
#include <chrono>
#include <optional>
#include <string>

#include "marked_screen.h"
#include "xcb_owners.h"

namespace varno::bench {

class ScreenWatch {
 public:
  // The picture's top-left corner is at (left, top) of the display's screen. Throws when the display cannot be
  // opened.
  ScreenWatch(DrawLog& log, const std::string& display, int left = 0, int top = 0);

  // The ages of the new numbers shown over `window`: median, 95th percentile, how many, and how many reads of
  // the corner did not give one of the last numbers drawn.
  LatencyFigures measure(std::chrono::milliseconds window);
  // Waits until the screen shows one of the last numbers drawn; false when it did not within `limit`.
  bool wait_showing(std::chrono::milliseconds limit);

 private:
  // The picture number the corner shows now, when it is one of the last few drawn.
  std::optional<std::uint64_t> shown_picture();

  DrawLog& log_;
  platform::XcbDisplay x_;
  std::int16_t left_, top_;
};

}  // namespace varno::bench
