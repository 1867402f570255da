#include "window_fit.h"

#include <algorithm>

namespace varno::runner {

QSize fitted_client_size(QSize wanted, QMargins frame, QPoint corner, QRect work) {
  const int room_width = work.right() + 1 - std::max(corner.x(), work.left()) - frame.left() - frame.right();
  const int room_height = work.bottom() + 1 - std::max(corner.y(), work.top()) - frame.top() - frame.bottom();
  return {std::min(wanted.width(), std::max(room_width, 1)), std::min(wanted.height(), std::max(room_height, 1))};
}

}  // namespace varno::runner
