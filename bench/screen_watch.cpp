#include "screen_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Between two reads the X server gets a moment for the painter's requests.
constexpr auto read_pause = std::chrono::microseconds(500);

}  // namespace

ScreenWatch::ScreenWatch(DrawLog& log, const std::string& display, int left, int top)
    : log_(log), left_(static_cast<std::int16_t>(left)), top_(static_cast<std::int16_t>(top)) {
  auto x = platform::connect_x(display);
  if (!x) throw std::runtime_error("the viewer's display cannot be opened");
  x_ = std::move(*x);
}

std::optional<std::uint64_t> ScreenWatch::shown_picture() {
  xcb_connection_t* c = x_.connection.get();
  const auto cookie =
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_.screen->root, left_, top_, mark_width, mark_height, ~0u);
  platform::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c, cookie, nullptr));
  if (!image || std::size_t(xcb_get_image_data_length(image.get())) < std::size_t{mark_width} * mark_height * 4)
    return std::nullopt;
  // The mark is black and white: the order of the colour channels does not matter to its reading.
  const auto number = read_mark(xcb_get_image_data(image.get()), mark_width, mark_height);
  if (!number) return std::nullopt;
  const std::uint64_t drawn = log_.pictures_drawn.load();
  for (std::uint64_t back = 1; back <= 4 && back <= drawn; ++back)
    if ((drawn - back) % marks == *number) return drawn - back;
  return std::nullopt;
}

LatencyFigures ScreenWatch::measure(std::chrono::milliseconds window) {
  std::vector<double> ages_ms;
  LatencyFigures f;
  std::optional<std::uint64_t> last = shown_picture();
  for (const auto end = Clock::now() + window; Clock::now() < end; std::this_thread::sleep_for(read_pause)) {
    const auto picture = shown_picture();
    const std::int64_t now = steady_ns();
    if (!picture) {
      ++f.unread;
      continue;
    }
    if (last && *picture <= *last) continue;
    last = picture;
    ages_ms.push_back(static_cast<double>(now - log_.shown_ns[*picture % marks].load()) / 1e6);
  }
  f.samples = static_cast<int>(ages_ms.size());
  if (ages_ms.empty()) return f;
  std::ranges::sort(ages_ms);
  f.median_ms = ages_ms[ages_ms.size() / 2];
  const auto p95 = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ages_ms.size()))) - 1;
  f.p95_ms = ages_ms[std::min(p95, ages_ms.size() - 1)];
  return f;
}

bool ScreenWatch::wait_showing(std::chrono::milliseconds limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(read_pause))
    if (shown_picture()) return true;
  return false;
}

}  // namespace varno::bench
