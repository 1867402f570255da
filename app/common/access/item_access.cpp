#include "common/access/item_access.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include "common/access/ahead_of_qt_quick.h"

namespace varno::app {
namespace {

// Whether an item that clips what it holds, above `item`, shows none of it.
bool cutAway(const QQuickItem& item) {
  const QRectF area(0, 0, item.width(), item.height());
  for (const QQuickItem* above = item.parentItem(); above; above = above->parentItem()) {
    if (!above->clip()) continue;
    const QRectF shown(0, 0, above->width(), above->height());
    if (!shown.intersects(item.mapRectToItem(above, area))) return true;
  }
  return false;
}

class ItemAccess final : public QAccessibleQuickItem {
 public:
  // A reader that keeps the states it was told hears of the change, as it does of a pressed or checked one.
  explicit ItemAccess(QQuickItem* item)
      : QAccessibleQuickItem(item), watch_(QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
          QAccessible::State changed;
          changed.disabled = true;
          changed.focusable = true;
          QAccessibleStateChangeEvent event(item, changed);
          QAccessible::updateAccessibility(&event);
        })) {}
  ~ItemAccess() override { QObject::disconnect(watch_); }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
    }
    if (cutAway(*item())) state.offscreen = true;
    return state;
  }

 private:
  QMetaObject::Connection watch_;
};

QAccessibleInterface* itemFace(const QString& kind, QObject* object) {
  // Asked last, after every more particular kind of item has had its own reading offered.
  if (kind != QLatin1String("QQuickItem")) return nullptr;
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new ItemAccess(item);
}

}  // namespace

void installItemAccess(QQmlEngine& engine) {
  installAheadOfQtQuick(engine, itemFace);
}

}  // namespace varno::app
