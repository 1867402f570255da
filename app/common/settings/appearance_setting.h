#pragma once
// Light or dark look, or the system's choice. Start-up echoes every value to the main window's title bar.
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "common/settings/stored_setting.h"

namespace varno::app {

class AppearanceSetting : public StoredChoice {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(Appearance value READ value NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)

 public:
  // In the order of the stored names "system", "light", "dark".
  enum class Appearance { System, Light, Dark };
  Q_ENUM(Appearance)

  explicit AppearanceSetting(QSettings& store, QObject* parent = nullptr);

  [[nodiscard]] Appearance value() const { return Appearance(index()); }

  Q_INVOKABLE void choose(varno::app::AppearanceSetting::Appearance appearance) { choose_index(int(appearance)); }
};

}  // namespace varno::app
