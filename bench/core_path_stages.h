#pragma once
// The core's path from a screen change to a decoded picture, taken apart stage by stage: the capture's steps, the
// encoder and the decoder run one after the other in this process, on a screen and scene like the share's, the
// way the share's capture and decoder threads run them. What the whole path takes beyond their sum is the
// sending, sealing, the link, the pieces' reassembly and the hand-overs between threads.
#include <chrono>
#include <string>

#include "marked_screen.h"

namespace varno::bench {

// Medians in milliseconds over the pictures whose number could be read.
struct CorePathStages {
  double damage_to_taken = 0;  // the picture put on the screen until the capture has taken it in
  double copy = 0;             // the copy out of the capture with the pointer drawn in
  double to_nv12 = 0;          // the colour conversion for the encoder
  double changed = 0;          // the changed-block bitmap against the previous picture
  double encode = 0;
  double decode = 0;           // decoding and the conversion to RGBA
  int pictures = 0;

  [[nodiscard]] double sum() const { return damage_to_taken + copy + to_nv12 + changed + encode + decode; }
};

// Runs the stages for `window` on the display while the drawing process draws into it; empty when the display
// or the codecs cannot be opened.
[[nodiscard]] CorePathStages measure_core_path_stages(const std::string& display, DrawLog& log,
                                                      std::chrono::seconds window);

}  // namespace varno::bench
