// What every screenshot test does with its window: an application on a private X server, resizing and waiting
// for the window manager, and grabbing a settled frame into build/screenshots/.
#pragma once

#include <QAnimationDriver>
#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

#include "desktop_session.h"
#include "qt_test_app.h"
#include "scene_renderer.h"

namespace varno::test {

// The clock of every animation, ticking like Qt's own, that a test can move on: a grab skips page moves and colour
// changes to their end instead of waiting them out.
class SkippableAnimations : public QAnimationDriver {
 public:
  using QAnimationDriver::QAnimationDriver;

  qint64 elapsed() const override { return isRunning() ? clock_.elapsed() + skipped_ : 0; }

  // Moves every running animation `ms` further at once.
  void skip(qint64 ms) {
    if (!isRunning()) return;
    skipped_ += ms;
    advance();
  }

 protected:
  void start() override {
    clock_.start();
    skipped_ = 0;
    ticks_.start(16, this);
    QAnimationDriver::start();
  }
  void stop() override {
    ticks_.stop();
    QAnimationDriver::stop();
  }
  void timerEvent(QTimerEvent*) override { advance(); }

 private:
  QElapsedTimer clock_;
  qint64 skipped_ = 0;
  QBasicTimer ticks_;
};

// Made once the application is; Qt ends it with the application.
inline SkippableAnimations& animations() {
  static auto* driver = new SkippableAnimations(qApp);
  return *driver;
}

// Ends what is moving or fading: time skips on twice, for what the end of one animation starts.
inline void finish_animations() {
  for (int round = 0; round < 2; ++round) {
    animations().skip(1000);
    QCoreApplication::processEvents();
  }
}

inline QApplication& desktop_app() {
  static DesktopSession desktop;
  if (!desktop.ready()) throw std::runtime_error("no X server");
  QApplication& app = qt_app();
  // The scenes draw with the renderer the program picks on this display, chosen once before the first window.
  [[maybe_unused]] static const bool chosen = (runner::choose_scene_renderer(), true);
  [[maybe_unused]] static const bool installed = (animations().install(), true);
  return app;
}

// The items follow once the window manager has answered.
inline bool resize_window(QQuickWindow& window, QSize size) {
  window.resize(size);
  return QTest::qWaitFor([&] { return window.contentItem()->size() == QSizeF(size); });
}

// Lets every change settle into drawn frames and ends page moves and colour animations, then saves the window at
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
  finish_animations();
  return window.grabWindow().save(path);
}

}  // namespace varno::test
