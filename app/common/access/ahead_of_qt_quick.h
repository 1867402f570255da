#pragma once
// Puts a reading of items for screen readers in place ahead of Qt Quick's own.
#include <QAccessible>

class QQmlEngine;

namespace varno::app {

// From now on `factory` is asked for an item's reading before Qt Quick's own is, whichever the engine loads first.
void installAheadOfQtQuick(QQmlEngine& engine, QAccessible::InterfaceFactory factory);

}  // namespace varno::app
