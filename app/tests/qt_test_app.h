#pragma once
// The one Qt application of a test program: on the display the test set up, or off screen when there is none.
#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

namespace varno::test {

inline QApplication& qt_app() {
  static int argc = 1;
  static char name[] = "varno-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own objects must not outlive it at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace varno::test
