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

}  // namespace varno::app
