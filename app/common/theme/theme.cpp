#include "common/theme/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace varno::app {

Theme::Theme(AppearanceSetting& appearance, std::function<bool()> system_dark, QObject* parent)
    : QObject(parent), appearance_(appearance), system_dark_(std::move(system_dark)) {
  connect(&appearance_, &AppearanceSetting::changed, this, &Theme::update);
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  update();
}

bool Theme::palette_is_dark() {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) update();
  return false;
}

void Theme::update() {
  using A = AppearanceSetting::Appearance;
  const A a = appearance_.value();
  const bool dark = a == A::Dark || (a == A::System && system_dark_());
  const Palette& palette = dark ? dark_palette : light_palette;
  colors_.set(palette);
  look_.set(standard_look(palette));
  on_accent_look_.set(on_accent_look(palette));
  if (dark == dark_) return;
  dark_ = dark;
  emit changed();
}

}  // namespace varno::app
