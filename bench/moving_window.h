#pragma once
// A window that moves across a still desktop, the most common change of a working screen that is neither still
// nor new everywhere: a drawing process puts a desktop on the screen once, then moves a 640 × 400 window with
// a picture of its own over it, a few pixels every 16 ms, bouncing off the screen's edges.
#include <sys/types.h>

#include <string>

namespace varno::bench {

// Forks the drawing process for the display; the caller kills and reaps it.
pid_t start_moving_window(const std::string& display);

}  // namespace varno::bench
