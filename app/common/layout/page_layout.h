#pragma once
// The layout rules every page shares: when a page is wide, how far its content stands from the sides, how many
// columns a grid of small buttons takes, which letter a name badge shows, and how far a page scrolls to show a part.
#include <QString>

#include "common/theme/metrics.h"

namespace varno::app {

// A page is wide from this width on, narrow below it.
inline constexpr double wide_from = Metrics::wideFrom();

struct PageFrameLayout {
  bool wide = false;
  double margin = 0;        // on each side
  double content_width = 0;
};

// `width` the width the page has, `widest` the widest its content may grow (560 for ordinary pages).
[[nodiscard]] PageFrameLayout pageFrameLayout(double width, double widest);

// Cells of at least 130 with gaps of 8 that fit `width`, kept between 1 and `max_columns` (itself kept between
// 1 and the number of buttons).
[[nodiscard]] int buttonGridColumns(double width, int max_columns, int buttons);

// The first character of the name as typed, blanks at both ends left out; "?" for a blank name. A character
// outside the basic plane stays whole.
[[nodiscard]] QString nameBadgeLetter(const QString& name);

// Where a scrolling page of `content_height` in a view of `view_height`, now scrolled to `content_y`, scrolls to
// show the part from `top` to `top + height` (both in the content) with `gap` around it: not at all when it is
// in view, just far enough when it is not, and to its top when it is taller than the view.
[[nodiscard]] double scrolledToShow(double content_y, double view_height, double content_height, double top,
                                    double height, double gap);

}  // namespace varno::app
