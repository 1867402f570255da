#pragma once
// The size at which the remote picture is shown, in the screen's physical pixels, so that the sharer sends no
// larger pictures than the screen needs.
#include <QSize>
#include <QSizeF>

#include <functional>
#include <optional>

namespace varno::app {

// The largest size offered to the picture in logical pixels, times the device pixel ratio, each side rounded to
// the nearest pixel.
[[nodiscard]] QSize physicalSize(QSizeF offered, double device_pixel_ratio);

// Reports the physical size each time it changes.
class PictureSizeReporter {
 public:
  explicit PictureSizeReporter(std::function<void(QSize)> report) : report_(std::move(report)) {}
  void laidOut(QSizeF offered, double device_pixel_ratio);
  // The next layout reports even the size reported last.
  void forget() { last_.reset(); }

 private:
  std::function<void(QSize)> report_;
  std::optional<QSize> last_;
};

}  // namespace varno::app
