#include "changing_screen.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "test_pictures.h"
#include "xcb_owners.h"

namespace varno::bench {

pid_t start_drawing(const std::string& display) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  auto x = platform::connect_x(display);
  if (!x) _exit(1);
  xcb_connection_t* c = x->connection.get();
  std::vector<media::Picture> pictures;
  for (unsigned i = 1; i <= 6; ++i) pictures.push_back(platform::test_pictures::desktop_picture(1920, 1080, i));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, x->screen->root, 0, nullptr);
  for (std::size_t n = 0;; ++n) {
    const media::Picture& p = pictures[n % pictures.size()];
    for (std::uint32_t row = 0; row < p.height; row += 64) {
      const std::uint32_t rows = std::min<std::uint32_t>(64, p.height - row);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x->screen->root, gc, 1920, static_cast<std::uint16_t>(rows), 0,
                    static_cast<std::int16_t>(row), 0, 24, 1920 * rows * 4, p.pixels.data() + std::size_t{row} * 1920 * 4);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
}

}  // namespace varno::bench
