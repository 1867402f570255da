#include "exact_picture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The middle of a 1920 × 1080 screen: two thirds of it across and down.
constexpr int area_left = 320, area_top = 180, area_width = 1280, area_height = 720;

double ms_between(std::int64_t from_ns, std::int64_t to_ns) { return static_cast<double>(to_ns - from_ns) / 1e6; }

// The pixels in which the viewer's area differs from the page, and where on the viewer's screen they lie.
void compare(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& page, int left, int top,
             SharpeningFigures& f) {
  f.differing_pixels = 0;
  if (shown.size() != page.size()) return;
  int min_x = area_width, min_y = area_height, max_x = -1, max_y = -1;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == page[i]) continue;
    ++f.differing_pixels;
    const int x = static_cast<int>(i % area_width), y = static_cast<int>(i / area_width);
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  if (f.differing_pixels == 0) return;
  f.differing_left = left + min_x;
  f.differing_top = top + min_y;
  f.differing_right = left + max_x;
  f.differing_bottom = top + max_y;
}

}  // namespace

PictureCompare::PictureCompare(const std::string& sharer_display, const std::string& viewer_display,
                               PicturePlace place)
    : place_(place) {
  auto sharer = platform::connect_x(sharer_display);
  auto viewer = platform::connect_x(viewer_display);
  if (!sharer || !viewer) throw std::runtime_error("a display cannot be opened");
  sharer_ = std::move(*sharer);
  viewer_ = std::move(*viewer);
}

// The area's pixels as 24-bit colours: the fourth byte of each pixel carries nothing on a 24-bit screen.
std::vector<std::uint32_t> PictureCompare::read(platform::XcbDisplay& x, int left, int top) {
  xcb_connection_t* c = x.connection.get();
  const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.screen->root, static_cast<std::int16_t>(left),
                                    static_cast<std::int16_t>(top), area_width, area_height, ~0u);
  platform::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c, cookie, nullptr));
  const std::size_t count = std::size_t{area_width} * area_height;
  if (!image || std::size_t(xcb_get_image_data_length(image.get())) < count * 4) return {};
  std::vector<std::uint32_t> pixels(count);
  std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
  for (auto& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

SharpeningFigures PictureCompare::time_to_exact(DrawLog& log, std::chrono::milliseconds limit) {
  SharpeningFigures f;
  const int left = place_.x + area_left, top = place_.y + area_top;
  // The sharer's pointer goes to the far corner, and the viewer, which draws it over the picture where it is, is
  // given a second to follow, so that its move is not taken for the page.
  xcb_connection_t* sharer = sharer_.connection.get();
  xcb_warp_pointer(sharer, XCB_NONE, sharer_.screen->root, 0, 0, 0, 0,
                   static_cast<std::int16_t>(sharer_.screen->width_in_pixels - 1),
                   static_cast<std::int16_t>(sharer_.screen->height_in_pixels - 1));
  xcb_flush(sharer);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto before = read(viewer_, left, top);
  log.page_shown_ns.store(0);
  log.scene.store(Scene::text_page);
  const auto end = Clock::now() + limit;
  while (log.page_shown_ns.load() == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::int64_t shown = log.page_shown_ns.load();
  if (shown == 0) return f;
  const auto page = read(sharer_, area_left, area_top);
  std::int64_t first = 0, last = 0;
  std::vector<std::uint32_t> latest = before;
  bool exact = false;
  while (!exact && Clock::now() < end) {
    auto now_shown = read(viewer_, left, top);
    const std::int64_t at = steady_ns();
    if (now_shown.empty()) continue;
    if (now_shown != latest) {
      if (first == 0) first = at;
      last = at;
    }
    latest = std::move(now_shown);
    exact = first != 0 && latest == page;
  }
  if (first == 0) return f;
  f.first_ms = ms_between(shown, first);
  f.last_change_ms = ms_between(first, last);
  if (exact) f.exact_ms = f.last_change_ms;
  compare(latest, page, left, top, f);
  return f;
}

}  // namespace varno::bench
