#pragma once
// The displays of an X screen: its RandR monitors (or the whole screen when it has none), with stable ids.
#include <cstdint>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include "varno/platform/desktop_duplication.h"

namespace varno::platform {

struct X11Display {
  DisplayArea area;
  bool primary = false;
};

// A display's id: the decimal number from the first digit of its name to the end ("DP-2" is 2); when that is no
// number above 0, or an earlier display already has it, its 1-based position among the displays (the
// smallest free id when that is taken too).
[[nodiscard]] std::uint32_t display_id(std::string_view name, std::size_t position,
                                       const std::vector<X11Display>& earlier);

// The displays, primary first (RandR's primary flag, else the one at 0, 0), the others in RandR's order.
[[nodiscard]] std::vector<X11Display> list_x11_displays(xcb_connection_t* c, const xcb_screen_t& screen);

}  // namespace varno::platform
