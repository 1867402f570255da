#include "common/access/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace varno::app {
namespace {

// Sees every key on its way to an item: Return or Enter without another modifier goes to a button as Space, so
// that the button is pressed on the key's press and clicked on its release.
class ButtonKeys final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!watched->inherits("QQuickAbstractButton")) return false;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, key->nativeScanCode(), key->nativeVirtualKey(),
                    key->nativeModifiers(), QStringLiteral(" "), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(watched, &space);
    // A button that takes no Space leaves the key to the items around it, as it would have left Return.
    event->setAccepted(space.isAccepted());
    return true;
  }
};

}  // namespace

void installButtonKeys(QCoreApplication& application) {
  application.installEventFilter(new ButtonKeys(&application));
}

}  // namespace varno::app
