#pragma once
// The look in force: light or dark as the appearance setting says, following the system's look when the setting is
// "system". QML reads whether the Material style should be dark, the palette, and the colours of the shared
// controls on the page and on the accent colour from here.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "common/settings/appearance_setting.h"
#include "common/theme/control_look.h"
#include "common/theme/varno_colors.h"

namespace varno::app {

class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(varno::app::VarNoColors* colors READ colors CONSTANT)
  Q_PROPERTY(varno::app::ControlLook* look READ look CONSTANT)
  Q_PROPERTY(varno::app::ControlLook* onAccentLook READ onAccentLook CONSTANT)

 public:
  // `system_dark` answers whether the system's look is dark; it is asked again on every palette change of the
  // application.
  Theme(AppearanceSetting& appearance, std::function<bool()> system_dark, QObject* parent = nullptr);

  [[nodiscard]] bool dark() const { return dark_; }
  [[nodiscard]] VarNoColors* colors() { return &colors_; }
  [[nodiscard]] ControlLook* look() { return &look_; }
  [[nodiscard]] ControlLook* onAccentLook() { return &on_accent_look_; }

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
  VarNoColors colors_{light_palette};
  ControlLook look_{standard_look(light_palette)};
  ControlLook on_accent_look_{on_accent_look(light_palette)};
};

}  // namespace varno::app
