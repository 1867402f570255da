#include "screen_painter.h"

#include <algorithm>
#include <cstdlib>

namespace varno::bench {
namespace {

// A strip of a 1920-pixel-wide picture stays under the core protocol's request size.
constexpr std::uint32_t strip_rows = 32;

}  // namespace

std::unique_ptr<ScreenPainter> ScreenPainter::open(const std::string& display) {
  auto x = platform::connect_x(display);
  if (!x) return nullptr;
  return std::unique_ptr<ScreenPainter>(new ScreenPainter(std::move(*x)));
}

ScreenPainter::ScreenPainter(platform::XcbDisplay x) : x_(std::move(x)) {
  xcb_connection_t* c = x_.connection.get();
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, x_.screen->root, 0, nullptr);
}

void ScreenPainter::paint(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  xcb_connection_t* c = x_.connection.get();
  width = std::min<std::uint32_t>(width, x_.screen->width_in_pixels);
  const std::uint32_t rows = std::min<std::uint32_t>(height, x_.screen->height_in_pixels);
  for (std::uint32_t top = 0; top < rows; top += strip_rows) {
    const std::uint32_t n = std::min(strip_rows, rows - top);
    strip_.resize(std::size_t{width} * n * 4);
    // The screen's pixels are B, G, R, X in memory.
    for (std::uint32_t y = 0; y < n; ++y) {
      const std::uint8_t* from = rgba + (std::size_t{top + y} * width) * 4;
      std::uint8_t* to = strip_.data() + std::size_t{y} * width * 4;
      for (std::uint32_t i = 0; i < width; ++i) {
        to[4 * i] = from[4 * i + 2];
        to[4 * i + 1] = from[4 * i + 1];
        to[4 * i + 2] = from[4 * i];
        to[4 * i + 3] = 0xFF;
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_.screen->root, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(top), 0, 24,
                  static_cast<std::uint32_t>(strip_.size()), strip_.data());
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace varno::bench
