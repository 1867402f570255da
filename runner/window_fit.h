#pragma once
// How large the main window can be on the screen it opens on.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace varno::runner {

// The client size for a window that wants `wanted`, whose frame (title bar included) has `frame` around it and
// starts at `corner`: as wanted, but never so large that the frame runs past the right or bottom edge of `work`,
// the screen's available area. A frame not known yet is a null one.
[[nodiscard]] QSize fitted_client_size(QSize wanted, QMargins frame, QPoint corner, QRect work);

}  // namespace varno::runner
