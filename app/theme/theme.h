#pragma once
// The look in force: light or dark as the appearance setting says, following the system's look when the setting is
// "system". QML reads the palette and whether the Material style should be dark from here.
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "settings/appearance_setting.h"

namespace varno::app {

class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)

 public:
  // `system_dark` answers whether the system's look is dark; it is asked again on every palette change of the
  // application.
  Theme(AppearanceSetting& appearance, std::function<bool()> system_dark, QObject* parent = nullptr);

  [[nodiscard]] bool dark() const { return dark_; }
  [[nodiscard]] QVariantMap colors() const { return colors_; }

  // The system's look from the application palette: dark when its window colour is dark.
  [[nodiscard]] static bool palette_is_dark();

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  AppearanceSetting& appearance_;
  std::function<bool()> system_dark_;
  bool dark_ = false;
  QVariantMap colors_;
};

}  // namespace varno::app
