#include "moving_window.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "test_pictures.h"
#include "xcb_owners.h"

namespace varno::bench {
namespace {

constexpr std::uint32_t window_width = 640, window_height = 400, strip_rows = 64;
constexpr int step_x = 6, step_y = 4;

void put(xcb_connection_t* c, xcb_drawable_t to, xcb_gcontext_t gc, const media::Picture& p) {
  for (std::uint32_t row = 0; row < p.height; row += strip_rows) {
    const std::uint32_t n = std::min(strip_rows, p.height - row);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, to, gc, static_cast<std::uint16_t>(p.width),
                  static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(row), 0, 24, p.width * n * 4,
                  p.pixels.data() + std::size_t{row} * p.width * 4);
  }
}

}  // namespace

pid_t start_moving_window(const std::string& display) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto x = platform::connect_x(display);
  if (!x) _exit(1);
  xcb_connection_t* c = x->connection.get();
  const xcb_window_t root = x->screen->root;
  const int width = x->screen->width_in_pixels, height = x->screen->height_in_pixels;
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, root, 0, nullptr);
  put(c, root, gc, platform::test_pictures::desktop_picture(static_cast<std::uint32_t>(width),
                                                            static_cast<std::uint32_t>(height), 2));
  // The window's picture is its background, which the X server paints wherever the window goes.
  const xcb_pixmap_t face = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, face, root, window_width, window_height);
  put(c, face, gc, platform::test_pictures::desktop_picture(window_width, window_height, 5));
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {face, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, window_width, window_height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, window);
  int left = 0, top = 0, dx = step_x, dy = step_y;
  for (auto next = std::chrono::steady_clock::now();; next += std::chrono::milliseconds(16)) {
    std::this_thread::sleep_until(next);
    if (left + dx < 0 || left + dx + int(window_width) > width) dx = -dx;
    if (top + dy < 0 || top + dy + int(window_height) > height) dy = -dy;
    left += dx;
    top += dy;
    const std::uint32_t place[] = {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top)};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (xcb_connection_has_error(c)) _exit(1);
  }
}

}  // namespace varno::bench
