#pragma once
// Drawing straight onto the root window of a test's X server, as another client of that display would.
#include <cstdint>
#include <string>

#include <xcb/xcb.h>

#include "media/picture.h"
#include "xcb_owners.h"

namespace varno::platform::test_support {

// Puts a BGRA picture onto the root window at (x, y), in strips that fit one request, and waits until the server
// has taken it.
inline void put_picture(const std::string& display, const media::Picture& p, int x, int y) {
  auto xd = connect_x(display);
  if (!xd) return;
  xcb_connection_t* c = xd->connection.get();
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, xd->screen->root, 0, nullptr);
  const std::uint32_t strip = 64;
  for (std::uint32_t row = 0; row < p.height; row += strip) {
    const std::uint32_t rows = std::min(strip, p.height - row);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xd->screen->root, gc, static_cast<std::uint16_t>(p.width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + row),
                  0, xd->screen->root_depth, p.width * rows * 4, p.pixels.data() + std::size_t{row} * p.width * 4);
  }
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace varno::platform::test_support
