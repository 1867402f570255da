#pragma once
// Moments on a remote picture's way to the screen, written to the diagnostic log when it is on: the steady clock
// in microseconds, which every process of this machine shares, so that the log lines up with a measurement taken
// from outside (for example, when the picture appeared on the X server).
namespace varno::app {

void note_picture_moment(const char* moment) noexcept;

}  // namespace varno::app
