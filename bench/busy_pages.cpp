#include "busy_pages.h"

#include <array>
#include <cstring>
#include <random>

namespace varno::bench {
namespace {

using Ink = std::array<std::uint8_t, 3>;  // B, G, R

void put(media::Picture& p, std::uint32_t x, std::uint32_t y, Ink ink) {
  std::memcpy(&p.pixels[(std::size_t{y} * p.width + x) * 4], ink.data(), 3);
}

void fill(media::Picture& p, std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
          Ink ink) {
  for (std::uint32_t y = top; y < top + height; ++y)
    for (std::uint32_t x = left; x < left + width; ++x) put(p, x, y, ink);
}

// A made-up glyph in a 6 × 12 cell whose top left is (x0, y0): five columns of nine rows holding a vertical
// stroke, a horizontal one and a few dots, as letters have, all 1 pixel wide.
void glyph(media::Picture& p, std::uint32_t x0, std::uint32_t y0, std::uint32_t shape, Ink ink) {
  const std::uint32_t stem = shape % 5, bar = 2 + (shape >> 3) % 6;
  for (std::uint32_t r = 0; r < 9; ++r) put(p, x0 + stem, y0 + 3 + r, ink);
  for (std::uint32_t c = 0; c < 5; ++c) put(p, x0 + c, y0 + 3 + bar, ink);
  for (int dot = 0; dot < 4; ++dot)
    put(p, x0 + (shape >> (8 + 3 * dot)) % 5, y0 + 3 + (shape >> (20 + dot)) % 9, ink);
}

}  // namespace

media::Picture text_page(std::uint32_t width, std::uint32_t height) {
  media::Picture p{wire::Bytes(std::size_t{width} * height * 4, 255), width, height};
  std::mt19937 rng(11);
  for (std::uint32_t line = 0; (line + 1) * 14 <= height; ++line) {
    const Ink ink = line % 9 == 0 ? Ink{160, 60, 30} : Ink{0, 0, 0};
    for (std::uint32_t cell = 0; (cell + 1) * 6 <= width; ++cell) {
      if (rng() % 7 == 0) continue;  // a space
      glyph(p, cell * 6, line * 14, rng(), ink);
    }
  }
  return p;
}

media::Picture plain_desktop(std::uint32_t width, std::uint32_t height) {
  media::Picture p{wire::Bytes(std::size_t{width} * height * 4, 255), width, height};
  for (std::uint32_t y = 0; y < height; ++y)
    fill(p, 0, y, width, 1, Ink{static_cast<std::uint8_t>(150 + y * 80 / height), 110, 60});
  fill(p, 0, height - 40, width, 40, Ink{48, 40, 36});
  std::mt19937 rng(5);
  const struct {
    std::uint32_t left, top, width, height, lines, buttons;
  } windows[] = {{200, 120, 900, 600, 20, 0}, {1000, 300, 700, 500, 10, 4}};
  for (const auto& w : windows) {
    fill(p, w.left, w.top, w.width, 30, Ink{120, 80, 50});
    fill(p, w.left, w.top + 30, w.width, w.height - 30, Ink{245, 245, 245});
    for (std::uint32_t line = 0; line < w.lines; ++line) {
      const std::uint32_t cells = 10 + rng() % ((w.width - 40) / 6 - 10);
      for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const std::uint32_t shape = rng();
        if (shape % 6 != 0) glyph(p, w.left + 20 + cell * 6, w.top + 50 + line * 22, shape, Ink{30, 30, 30});
      }
    }
    for (std::uint32_t b = 0; b < w.buttons; ++b)
      fill(p, w.left + 20 + b * 130, w.top + w.height - 60, 110, 36, Ink{200, 140, 40});
  }
  return p;
}

}  // namespace varno::bench
