#include "viewer/frame_size.h"

#include <cmath>

namespace varno::app {

QSize physicalSize(QSizeF offered, double device_pixel_ratio) {
  return {static_cast<int>(std::lround(offered.width() * device_pixel_ratio)),
          static_cast<int>(std::lround(offered.height() * device_pixel_ratio))};
}

void PictureSizeReporter::laidOut(QSizeF offered, double device_pixel_ratio) {
  const QSize size = physicalSize(offered, device_pixel_ratio);
  if (last_ == size) return;
  last_ = size;
  report_(size);
}

}  // namespace varno::app
