#include "common/layout/page_layout.h"

#include <algorithm>
#include <cmath>

namespace varno::app {

PageFrameLayout pageFrameLayout(double width, double widest) {
  const bool wide = width >= wide_from;
  const double margin = std::max(wide ? 28.0 : 20.0, (width - widest) / 2);
  return {.wide = wide, .margin = margin, .content_width = std::max(0.0, width - 2 * margin)};
}

int buttonGridColumns(double width, int max_columns, int buttons) {
  const int limit = std::clamp(max_columns, 1, std::max(1, buttons));
  const int fitting = static_cast<int>(std::floor((width + 8) / 138));
  return std::clamp(fitting, 1, limit);
}

QString nameBadgeLetter(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length);
}

double scrolledToShow(double content_y, double view_height, double content_height, double top, double height,
                      double gap) {
  const double first = top - gap;
  const double last = top + height + gap;
  double y = content_y;
  if (last - first > view_height || first < content_y) {
    y = first;
  } else if (last > content_y + view_height) {
    y = last - view_height;
  }
  return std::clamp(y, 0.0, std::max(0.0, content_height - view_height));
}

}  // namespace varno::app
