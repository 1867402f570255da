#pragma once
// The UI language the user chose: "system" lets the device's preferred languages decide.
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "common/settings/stored_setting.h"

namespace varno::app {

class LanguageSetting : public StoredChoice {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(Language value READ value NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)

 public:
  // In the order of the stored names "system", "en", "th", "lo".
  enum class Language { System, En, Th, Lo };
  Q_ENUM(Language)

  explicit LanguageSetting(QSettings& store, QObject* parent = nullptr);

  [[nodiscard]] Language value() const { return Language(index()); }
  // No locale for system; else a locale of the chosen language.
  [[nodiscard]] std::optional<QLocale> locale() const;

  Q_INVOKABLE void choose(varno::app::LanguageSetting::Language language) { choose_index(int(language)); }
};

}  // namespace varno::app
