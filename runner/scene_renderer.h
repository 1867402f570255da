#pragma once
// Which renderer draws the UI's scene: Qt's software renderer where OpenGL could only be software, since a
// software OpenGL driver draws slower than it and costs tens of megabytes and hundreds of milliseconds to load.
#include <QByteArray>
#include <QList>

namespace varno::runner {

// Whether the scene should be drawn in software, from whether the environment already picks a renderer and the
// names of the X server's extensions.
[[nodiscard]] bool software_scene_wanted(bool renderer_chosen, const QList<QByteArray>& x_extensions);

// On X11, asks the X server for its extensions without loading any OpenGL driver, and picks Qt's software
// renderer when software_scene_wanted says so. Before the first window is made.
void choose_scene_renderer();

}  // namespace varno::runner
