#include "theme/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "theme/varno_colors.h"

namespace varno::app {

Theme::Theme(AppearanceSetting& appearance, std::function<bool()> system_dark, QObject* parent)
    : QObject(parent), appearance_(appearance), system_dark_(std::move(system_dark)), colors_(varno_colors(false)) {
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
  const bool dark = a == A::dark || (a == A::system && system_dark_());
  if (dark == dark_ && !colors_.isEmpty()) return;
  dark_ = dark;
  colors_ = varno_colors(dark);
  emit changed();
}

}  // namespace varno::app
