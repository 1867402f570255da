#pragma once
// Two seeded 1920 × 1080-style screens that the benchmarks draw or encode: a page of dense small text, the hardest
// first picture for the video, and a plain desktop beside it. Every run sees the same pictures.
#include <cstdint>

#include "media/picture.h"

namespace varno::bench {

// Black made-up glyphs on white, line after line 14 pixels apart, with a few coloured headings.
[[nodiscard]] media::Picture text_page(std::uint32_t width, std::uint32_t height);

// A smooth background, a task bar, and two windows with title bars, a few short lines of text and some flat
// buttons.
[[nodiscard]] media::Picture plain_desktop(std::uint32_t width, std::uint32_t height);

}  // namespace varno::bench
