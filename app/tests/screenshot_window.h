// What every screenshot test does with its window: an application on a private X server, resizing and waiting
// for the window manager, and grabbing a settled frame into build/screenshots/.
#pragma once

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

#include "desktop_session.h"
#include "qt_test_app.h"
#include "scene_renderer.h"

namespace varno::test {

inline QApplication& desktop_app() {
  static DesktopSession desktop;
  if (!desktop.ready()) throw std::runtime_error("no X server");
  QApplication& app = qt_app();
  // The scenes draw with the renderer the program picks on this display, chosen once before the first window.
  [[maybe_unused]] static const bool chosen = (runner::choose_scene_renderer(), true);
  return app;
}

// The items follow once the window manager has answered.
inline bool resize_window(QQuickWindow& window, QSize size) {
  window.resize(size);
  return QTest::qWaitFor([&] { return window.contentItem()->size() == QSizeF(size); });
}

// Lets every change settle into drawn frames and page moves and colour animations end, then saves the window at
// `path`; whether it could be saved.
inline bool grab_window(QQuickWindow& window, const QString& path) {
  for (int frame = 0; frame < 3; ++frame) {
    bool drawn = false;
    QMetaObject::Connection c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    // A scene update, not a bare update request, which Qt's software renderer answers with no frame.
    window.update();
    QTest::qWaitFor([&] { return drawn; }, 5000);
    QObject::disconnect(c);
  }
  QTest::qWait(400);
  return window.grabWindow().save(path);
}

}  // namespace varno::test
