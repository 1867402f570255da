#pragma once
// Reads and presses an item as a screen reader does, through Qt's accessibility interfaces, for the views' tests:
// the tests reach it as the singleton TestAccess of the module VarNoTest.
#include <QAccessible>
#include <QObject>
#include <QQuickItem>
#include <QVariantMap>

namespace varno::test {

class AccessProbe : public QObject {
  Q_OBJECT

 public:
  // The states of the item's reading that a reader acts on: whether it is off, whether it is out of view
  // (hidden, or outside the window or the area that shows it) and whether it takes the keyboard; empty for an
  // item that has no reading.
  Q_INVOKABLE QVariantMap states(QQuickItem* item) const {
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!face) return {};
    const QAccessible::State state = face->state();
    return {{QStringLiteral("disabled"), bool(state.disabled)},
            {QStringLiteral("showing"), !state.invisible && !state.offscreen},
            {QStringLiteral("focusable"), bool(state.focusable)}};
  }

  // Does the item's press action, as a screen reader does when its user activates the item.
  Q_INVOKABLE void press(QQuickItem* item) const {
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (face && face->actionInterface()) face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
};

}  // namespace varno::test
