#pragma once
// Pictures that look like a desktop, for the codec and capture tests and the benchmark: a gradient background,
// windows with title bars and lines of small glyph-like marks. Header-only so that tests and benchmarks share it.
#include <algorithm>
#include <cstdint>
#include <random>

#include "media/picture.h"

namespace varno::platform::test_pictures {

inline void fill_rect(media::Picture& p, int x, int y, int w, int h, std::uint32_t bgra) {
  for (int r = std::max(y, 0); r < std::min<int>(y + h, p.height); ++r)
    for (int c = std::max(x, 0); c < std::min<int>(x + w, p.width); ++c) {
      std::uint8_t* px = p.pixels.data() + (std::size_t{static_cast<std::size_t>(r)} * p.width + c) * 4;
      px[0] = bgra & 0xFF;
      px[1] = (bgra >> 8) & 0xFF;
      px[2] = (bgra >> 16) & 0xFF;
      px[3] = bgra >> 24;
    }
}

// seed moves the windows and changes the text, so consecutive seeds give related but different pictures.
inline media::Picture desktop_picture(std::uint32_t width, std::uint32_t height, unsigned seed = 1) {
  media::Picture p{wire::Bytes(std::size_t{width} * height * 4), width, height};
  for (std::uint32_t r = 0; r < height; ++r)
    for (std::uint32_t c = 0; c < width; ++c) {
      std::uint8_t* px = p.pixels.data() + (std::size_t{r} * width + c) * 4;
      px[0] = static_cast<std::uint8_t>(120 + 100 * r / height);
      px[1] = static_cast<std::uint8_t>(80 + 60 * c / width);
      px[2] = 40;
      px[3] = 255;
    }
  std::mt19937 rng(seed);
  for (int w = 0; w < 3; ++w) {
    const int ww = static_cast<int>(width) / 2, wh = static_cast<int>(height) / 2;
    const int wx = static_cast<int>((rng() % (width / 2)) + w * 7), wy = static_cast<int>(rng() % (height / 2));
    fill_rect(p, wx, wy, ww, wh, 0xFFF4F4F4);
    fill_rect(p, wx, wy, ww, 24, 0xFF2B579A);
    for (int line = 0; line * 18 + 40 < wh - 10; ++line)
      for (int ch = 0; ch * 9 + 12 < ww - 20; ++ch)
        if (rng() % 6) fill_rect(p, wx + 12 + ch * 9, wy + 40 + line * 18, 6 + rng() % 2, 10, 0xFF202020);
  }
  return p;
}

}  // namespace varno::platform::test_pictures
