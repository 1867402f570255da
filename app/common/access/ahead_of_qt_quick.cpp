#include "common/access/ahead_of_qt_quick.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace varno::app {

void installAheadOfQtQuick(QQmlEngine& engine, QAccessible::InterfaceFactory factory) {
  // Qt Quick puts its own reading in place the first time a scene imports it, and the reading put in place last
  // is asked first: the import comes first here, so that this reading follows Qt Quick's whatever the order.
  QQmlComponent(&engine).setData("import QtQuick\nQtObject {}", QUrl());
  QAccessible::removeFactory(factory);
  QAccessible::installFactory(factory);
}

}  // namespace varno::app
