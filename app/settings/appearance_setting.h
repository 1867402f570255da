#pragma once
// Light or dark look, or the system's choice. Start-up echoes every value to the main window's title bar.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

class AppearanceSetting : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(Appearance value READ value NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)

 public:
  enum class Appearance { system, light, dark };
  Q_ENUM(Appearance)

  explicit AppearanceSetting(QSettings& store, QObject* parent = nullptr);

  [[nodiscard]] Appearance value() const { return value_; }
  [[nodiscard]] QString name() const;

  // Takes effect at once (listeners are told only when it differs), then is stored.
  Q_INVOKABLE void choose(Appearance appearance);

 signals:
  void changed();

 private:
  QSettings& store_;
  Appearance value_ = Appearance::system;
};

}  // namespace varno::app
