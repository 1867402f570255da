#pragma once
// The UI language the user chose: "system" lets the device's preferred languages decide.
#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace varno::app {

class LanguageSetting : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(Language value READ value NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)

 public:
  enum class Language { system, en, th, lo };
  Q_ENUM(Language)

  // Reads the stored name; anything that names no language reads as system.
  explicit LanguageSetting(QSettings& store, QObject* parent = nullptr);

  [[nodiscard]] Language value() const { return value_; }
  [[nodiscard]] QString name() const;
  // No locale for system; else a locale of the chosen language.
  [[nodiscard]] std::optional<QLocale> locale() const;

  // Takes effect at once (listeners are told only when it differs), then is stored.
  Q_INVOKABLE void choose(Language language);

 signals:
  void changed();

 private:
  QSettings& store_;
  Language value_ = Language::system;
};

}  // namespace varno::app
