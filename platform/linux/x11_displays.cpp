#include "x11_displays.h"

#include <algorithm>
#include <charconv>
#include <string>

#include <xcb/randr.h>

#include "xcb_owners.h"

namespace varno::platform {

namespace {

bool taken(std::uint32_t id, const std::vector<X11Display>& earlier) {
  return std::any_of(earlier.begin(), earlier.end(), [&](const X11Display& d) { return d.area.id == id; });
}

}  // namespace

std::uint32_t display_id(std::string_view name, std::size_t position, const std::vector<X11Display>& earlier) {
  auto fallback = static_cast<std::uint32_t>(position + 1);
  for (std::uint32_t free_id = 1; taken(fallback, earlier); ++free_id) fallback = free_id;
  const auto first = name.find_first_of("0123456789");
  if (first == std::string_view::npos) return fallback;
  const std::string_view digits = name.substr(first);
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc{} || end != digits.data() + digits.size() || id == 0) return fallback;
  return taken(id, earlier) ? fallback : id;
}

namespace {

std::string atom_name(xcb_connection_t* c, xcb_atom_t atom) {
  XcbReply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!r) return {};
  return std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

}  // namespace

std::vector<X11Display> list_x11_displays(xcb_connection_t* c, const xcb_screen_t& screen) {
  std::vector<X11Display> out;
  XcbReply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen.root, 0), nullptr));
  if (monitors) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t& m = *it.data;
      if (m.width == 0 || m.height == 0) continue;
      X11Display d{.area = {.x = double(m.x), .y = double(m.y), .width = double(m.width), .height = double(m.height)},
                   .primary = m.primary != 0};
      d.area.id = display_id(atom_name(c, m.name), out.size(), out);
      out.push_back(d);
    }
  }
  if (out.empty())
    out.push_back({.area = {.width = double(screen.width_in_pixels), .height = double(screen.height_in_pixels), .id = 1},
                   .primary = true});
  if (std::none_of(out.begin(), out.end(), [](const X11Display& d) { return d.primary; }))
    for (auto& d : out) d.primary = d.area.x == 0 && d.area.y == 0;
  std::stable_partition(out.begin(), out.end(), [](const X11Display& d) { return d.primary; });
  return out;
}

}  // namespace varno::platform
