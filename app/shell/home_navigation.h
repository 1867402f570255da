#pragma once
// Whether the person at this computer is busy with something on the home page: a page pushed over it, or a modal
// dialog open on it. Asks of the account's other devices are only taken while the home page is alone on screen.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace varno::app {

class HomeNavigation : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  // The home page's stack of pages; null while the home page is not shown.
  Q_PROPERTY(QQuickItem* stack READ stack WRITE setStack NOTIFY stackChanged)

 public:
  using QObject::QObject;

  [[nodiscard]] QQuickItem* stack() const { return stack_; }
  void setStack(QQuickItem* stack);

  // Whether only the home page shows, with no modal dialog over it; none while there is no home page.
  [[nodiscard]] std::optional<bool> homeAlone() const;

 signals:
  void stackChanged();

 private:
  QPointer<QQuickItem> stack_;
};

}  // namespace varno::app
