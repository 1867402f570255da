#pragma once
// The light or dark title bar, through the window property that window managers read for it
// (_GTK_THEME_VARIANT on X11). Elsewhere nothing happens.
#include <QWindow>

namespace varno::runner {

void set_title_bar_dark(QWindow& window, bool dark);

}  // namespace varno::runner
