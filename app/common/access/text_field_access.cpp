#include "common/access/text_field_access.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "common/access/ahead_of_qt_quick.h"

namespace varno::app {
namespace {

// TextInput's echo modes.
constexpr int normal_echo = 0;
constexpr int no_echo = 1;

// What a field with this echo mode and text reads as: the text, or as many of the mask character as the text
// has, or nothing.
QString readableText(int echoMode, const QString& text, const QString& mask) {
  if (echoMode == normal_echo) return text;
  if (echoMode == no_echo || mask.isEmpty()) return {};
  return QString(text.size(), mask.front());
}

// The Accessible attached object QML gave the item, if any: its role, name and description.
QObject* attached(const QObject* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child;
  return nullptr;
}

class TextFieldAccess final : public QAccessibleObject,
                              public QAccessibleTextInterface,
                              public QAccessibleActionInterface {
 public:
  explicit TextFieldAccess(QQuickItem* item) : QAccessibleObject(item) {}

  [[nodiscard]] QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

  [[nodiscard]] bool hidden() const { return item()->property("echoMode").toInt() != normal_echo; }
  [[nodiscard]] QString readable() const {
    return readableText(item()->property("echoMode").toInt(), item()->property("text").toString(),
                        item()->property("passwordCharacter").toString());
  }

  QWindow* window() const override { return item()->window(); }

  // The nearest item above that has an accessible face; the window's for the scene's root.
  QAccessibleInterface* parent() const override {
    QQuickWindow* window = item()->window();
    for (QQuickItem* above = item()->parentItem(); above; above = above->parentItem()) {
      if (window && above == window->contentItem()) return QAccessible::queryAccessibleInterface(window);
      if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(above)) return face;
    }
    return nullptr;
  }
  // A field is a leaf, as Qt reads an editable text: its background and placeholder are not read apart.
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    const QObject* face = attached(item());
    switch (kind) {
      case QAccessible::Name: return face ? face->property("name").toString() : QString();
      case QAccessible::Description: return face ? face->property("description").toString() : QString();
      case QAccessible::Value: return readable();
      default: return {};
    }
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value && !item()->property("readOnly").toBool()) item()->setProperty("text", text);
  }

  QRect rect() const override {
    QQuickWindow* window = item()->window();
    if (!window || !item()->isVisible()) return {};
    const QPoint at = window->mapToGlobal(item()->mapToScene(QPointF(0, 0)).toPoint());
    return {at, QSize(int(item()->width()), int(item()->height()))};
  }
  QAccessible::Role role() const override { return QAccessible::EditableText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    QQuickWindow* window = item()->window();
    state.invisible = !window || !window->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
    state.disabled = !item()->isEnabled();
    state.focusable = item()->isEnabled();
    state.focused = item()->hasActiveFocus();
    state.editable = !item()->property("readOnly").toBool();
    state.readOnly = !state.editable;
    state.passwordEdit = hidden();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // The text, as it reads.
  QString text(int start, int end) const override { return readable().mid(start, end - start); }
  int characterCount() const override { return int(readable().size()); }
  int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
  void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
  void selection(int index, int* start, int* end) const override {
    *start = index == 0 ? item()->property("selectionStart").toInt() : 0;
    *end = index == 0 ? item()->property("selectionEnd").toInt() : 0;
  }
  int selectionCount() const override {
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
  void setSelection(int, int start, int end) override {
    QMetaObject::invokeMethod(item(), "select", Q_ARG(int, start), Q_ARG(int, end));
  }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = offset;
    *end = offset;
    return {};
  }

  // A field takes the keyboard when asked, as a screen reader moves it there.
  QStringList actionNames() const override {
    return item()->isEnabled() ? QStringList{setFocusAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == setFocusAction() && item()->isEnabled()) item()->forceActiveFocus(Qt::OtherFocusReason);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* textFieldFace(const QString&, QObject* object) {
  if (!object || !object->inherits("QQuickTextInput")) return nullptr;
  return new TextFieldAccess(static_cast<QQuickItem*>(object));
}

}  // namespace

void installTextFieldAccess(QQmlEngine& engine) {
  installAheadOfQtQuick(engine, textFieldFace);
}

}  // namespace varno::app
