#pragma once
// Waits for a test's window to be shown. Qt's own give a window 5 s, which a loaded machine's window manager can
// take to map a first window; the wait ends as soon as the window is shown, so a long limit costs nothing.
#include <QTest>

namespace varno::test {

inline constexpr int window_wait_ms = 60'000;

template <class Window>
bool exposed(Window* window) {
  return QTest::qWaitForWindowExposed(window, window_wait_ms);
}

template <class Window>
bool active(Window* window) {
  return QTest::qWaitForWindowActive(window, window_wait_ms);
}

}  // namespace varno::test
