#pragma once
// Finds the items of a view by their keys for the views' tests: the tests reach it as the singleton TestItems of
// the module VarNoTest.
#include <QObject>
#include <QQuickItem>
#include <QString>

namespace varno::test {

class ItemFinder : public QObject {
  Q_OBJECT

 public:
  // The first item of that key in `item` and the items under it, depth first in the order of their children;
  // none when no item has it.
  Q_INVOKABLE QQuickItem* byKey(QQuickItem* item, const QString& key) const {
    if (item == nullptr) return nullptr;
    if (item->objectName() == key) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = byKey(child, key)) return found;
    }
    return nullptr;
  }
};

}  // namespace varno::test
