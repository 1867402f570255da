#pragma once
// The switch whether a session entered with the password shares the clipboard, for the account page's card.
#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

class ClipboardOnEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool shared READ shared NOTIFY changed)

 public:
  explicit ClipboardOnEntry(QSettings& store, QObject* parent = nullptr) : QObject(parent), store_(store) {}

  [[nodiscard]] bool shared() const;
  Q_INVOKABLE void share(bool on);

 signals:
  void changed();

 private:
  QSettings& store_;
};

}  // namespace varno::app
