#pragma once
// How long a viewer takes to show a new picture of the sharer's screen exactly, read from both X servers as a
// person in front of each screen would see them: from the first read of the viewer's screen that differs from
// what it showed before the change, to the first that equals the sharer's screen bit for bit. Compared over the
// middle of the screen, away from the corners and edges where the viewing tools and the pointers sit.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "marked_screen.h"
#include "program_pair.h"
#include "xcb_owners.h"

namespace varno::bench {

struct SharpeningFigures {
  // From the page reaching the sharer's screen to the viewer's first change; negative when none came.
  double first_ms = -1;
  // From the viewer's first change to its exact picture; negative when it was not exact within the limit.
  double exact_ms = -1;
  // From the viewer's first change to its last one within the limit, and the pixels that still differed then, with
  // the smallest rectangle of the viewer's screen holding them.
  double last_change_ms = -1;
  std::size_t differing_pixels = 0;
  int differing_left = 0, differing_top = 0, differing_right = 0, differing_bottom = 0;
};

class PictureCompare {
 public:
  // The sharer's picture has its top-left corner at `place` on the viewer's screen. Throws when a display cannot
  // be opened.
  PictureCompare(const std::string& sharer_display, const std::string& viewer_display, PicturePlace place);

  // Puts the page of text on the sharer's screen through the drawing process (which must be drawing) and watches
  // the viewer's screen for at most `limit`.
  SharpeningFigures time_to_exact(DrawLog& log, std::chrono::milliseconds limit);

 private:
  std::vector<std::uint32_t> read(platform::XcbDisplay& x, int left, int top);

  platform::XcbDisplay sharer_, viewer_;
  PicturePlace place_;
};

}  // namespace varno::bench
