#include "marked_screen.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "busy_pages.h"
#include "test_pictures.h"
#include "xcb_owners.h"

namespace varno::bench {

namespace {

constexpr std::uint32_t block = 32;
constexpr std::uint32_t bits = 16;
constexpr std::uint32_t strip_rows = 64;

// The number in Gray code, so that the next picture's number differs in one block pair: the video coder, short
// of bits while the whole screen changes, may leave a changed block as it was, and then shows the previous
// number or an unreadable one rather than another number.
std::uint16_t gray(std::uint16_t n) { return static_cast<std::uint16_t>(n ^ (n >> 1)); }

std::uint16_t from_gray(std::uint16_t g) {
  std::uint16_t n = g;
  for (std::uint16_t shift = 1; shift < bits; shift <<= 1) n = static_cast<std::uint16_t>(n ^ (n >> shift));
  return n;
}

// The code's bits in the first row of blocks and their complement in the second, which rejects a corner whose
// blocks do not all come from one picture.
void draw_mark(media::Picture& mark, std::uint16_t number) {
  const std::uint16_t code = gray(number);
  for (std::uint32_t row = 0; row < 2; ++row)
    for (std::uint32_t bit = 0; bit < bits; ++bit) {
      const bool set = ((code >> bit) & 1) != (row == 1);
      platform::test_pictures::fill_rect(mark, static_cast<int>(bit * block), static_cast<int>(row * block), block,
                                         block, set ? 0xFFFFFFFF : 0xFF000000);
    }
}

// Puts `rows` rows of the picture, from row `from` on, at the top-left corner of the drawable.
void put_rows(xcb_connection_t* c, xcb_drawable_t to, xcb_gcontext_t gc, const media::Picture& p, std::uint32_t from,
              std::uint32_t rows) {
  for (std::uint32_t row = 0; row < rows; row += strip_rows) {
    const std::uint32_t n = std::min(strip_rows, rows - row);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, to, gc, static_cast<std::uint16_t>(p.width),
                  static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(row), 0, 24, p.width * n * 4,
                  p.pixels.data() + std::size_t{from + row} * p.width * 4);
  }
}

// One round trip: the server has handled every request sent before it.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

DrawLog& make_shared_draw_log() {
  void* memory = mmap(nullptr, sizeof(DrawLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return *new (memory) DrawLog;
}

pid_t start_marked_drawing(const std::string& display, DrawLog& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Draws only while the benchmark runs and its X server is there.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto x = platform::connect_x(display);
  if (!x) _exit(1);
  xcb_connection_t* c = x->connection.get();
  constexpr std::uint32_t width = 1920, height = 1080, scroll_step = 8;
  std::vector<media::Picture> desktops;
  for (unsigned i = 1; i <= 6; ++i) desktops.push_back(platform::test_pictures::desktop_picture(width, height, i));
  // Twice the screen's height, so that every scroll position has a whole screen below it.
  const media::Picture tall = platform::test_pictures::desktop_picture(width, 2 * height, 7);
  const media::Picture page = text_page(width, height);
  static_assert(bits * block == mark_width && 2 * block == mark_height);
  media::Picture mark{wire::Bytes(std::size_t{mark_width} * mark_height * 4), mark_width, mark_height};
  const xcb_window_t root = x->screen->root;
  // The pointer goes to the far corner, away from the number.
  xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, width - 1, height - 1);
  const xcb_pixmap_t canvas = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, canvas, root, width, height);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, root, 0, nullptr);
  auto next = std::chrono::steady_clock::now();
  std::optional<Scene> still_shown;
  for (std::uint64_t n = 0;;) {
    const Scene scene = log.scene.load();
    // A still scene is drawn whole once, when it begins or resumes: after that only the number reaches the
    // screen, and on the page of text nothing at all.
    const bool still = scene == Scene::number_only || scene == Scene::text_page;
    const bool whole = !still || still_shown != scene;
    if (!log.drawing.load() || (scene == Scene::text_page && !whole)) {
      // Others may draw on the screen meanwhile: a still scene is drawn again when the drawing resumes.
      if (!log.drawing.load()) still_shown.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      next = std::chrono::steady_clock::now();
      continue;
    }
    std::this_thread::sleep_until(next);
    next = std::max(next, std::chrono::steady_clock::now()) + std::chrono::nanoseconds(log.period_ns.load());
    if (scene == Scene::changing_desktops)
      put_rows(c, canvas, gc, desktops[n % desktops.size()], 0, height);
    else if (scene == Scene::scrolling_desktop)
      put_rows(c, canvas, gc, tall, static_cast<std::uint32_t>(n * scroll_step % height), height);
    else if (scene == Scene::text_page)
      put_rows(c, canvas, gc, page, 0, height);
    else if (whole)
      put_rows(c, canvas, gc, desktops[0], 0, height);
    still_shown = still ? std::optional(scene) : std::nullopt;
    const auto number = static_cast<std::uint16_t>(n % marks);
    if (scene != Scene::text_page) {
      draw_mark(mark, number);
      put_rows(c, canvas, gc, mark, 0, mark.height);
    }
    sync(c);
    // The whole picture reaches the screen in one request, so that a capture never finds half of it.
    const std::int64_t shown = steady_ns();
    log.shown_ns[number].store(shown);
    if (scene == Scene::text_page) log.page_shown_ns.store(shown);
    xcb_copy_area(c, canvas, root, gc, 0, 0, 0, 0, whole ? width : mark.width, whole ? height : mark.height);
    sync(c);
    if (xcb_connection_has_error(c)) _exit(1);
    log.pictures_drawn.store(++n);
  }
}

std::optional<std::uint16_t> read_mark(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  if (width < bits * block || height < 2 * block) return std::nullopt;
  // The mean level of the block's middle quarter, away from the coder's ringing at its edges.
  auto bit_at = [&](std::uint32_t row, std::uint32_t bit) -> std::optional<bool> {
    int sum = 0;
    for (std::uint32_t y = row * block + block / 4; y < row * block + 3 * block / 4; ++y)
      for (std::uint32_t x = bit * block + block / 4; x < bit * block + 3 * block / 4; ++x) {
        const std::uint8_t* px = rgba + (std::size_t{y} * width + x) * 4;
        sum += px[0] + px[1] + px[2];
      }
    const int level = sum / (3 * (block / 2) * (block / 2));
    if (level > 192) return true;
    if (level < 64) return false;
    return std::nullopt;
  };
  std::uint16_t code = 0;
  for (std::uint32_t bit = 0; bit < bits; ++bit) {
    const auto set = bit_at(0, bit), clear = bit_at(1, bit);
    if (!set || !clear || *set == *clear) return std::nullopt;
    if (*set) code = static_cast<std::uint16_t>(code | (1u << bit));
  }
  return from_gray(code);
}

}  // namespace varno::bench
