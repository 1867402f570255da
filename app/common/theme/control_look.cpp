#include "common/theme/control_look.h"

namespace varno::app {
namespace {

QColor faded(QRgb colour, double opacity) {
  QColor c = QColor::fromRgba(colour);
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

}  // namespace

Look standard_look(const Palette& p) {
  return {
      .text = QColor::fromRgba(p.ink),
      .mutedText = QColor::fromRgba(p.inkMuted),
      .fill = QColor::fromRgba(p.primary),
      .fillText = QColor::fromRgba(p.onAccent),
      // A switched-off filled button is a faint wash of the text colour, as Material draws it.
      .fillDisabled = faded(p.ink, 0.12),
      .fillTextDisabled = faded(p.ink, 0.38),
      .outlineFill = QColor::fromRgba(p.surface),
      .outlineText = QColor::fromRgba(p.ink),
      .outline = QColor::fromRgba(p.lineStrong),
      .quietText = QColor::fromRgba(p.accentText),
      .stopFill = QColor::fromRgba(p.dangerFill),
      .stopText = QColor::fromRgba(p.onAccent),
      .fieldFill = QColor::fromRgba(p.surface),
      .fieldBorder = QColor::fromRgba(p.lineStrong),
      .fieldFocusBorder = QColor::fromRgba(p.accent),
      .focusRing = QColor::fromRgba(p.accent),
      .divider = QColor::fromRgba(p.line),
  };
}

Look on_accent_look(const Palette& p) {
  Look look = standard_look(p);
  look.text = QColor::fromRgba(p.onAccent);
  look.mutedText = faded(p.onAccent, 0.92);
  look.fill = QColor::fromRgba(p.onAccentButton);
  look.fillText = QColor::fromRgba(p.onAccentButtonText);
  look.fillDisabled = faded(p.onAccentButton, 0.45);
  look.fillTextDisabled = faded(p.onAccentButtonText, 0.60);
  look.fieldBorder = QColor::fromRgba(p.onAccentButton);
  look.fieldFocusBorder = QColor::fromRgba(p.onAccentButtonText);
  look.focusRing = QColor::fromRgba(p.onAccent);
  look.divider = faded(p.onAccent, 0.25);
  return look;
}

ControlLook::ControlLook(Look look, QObject* parent) : QObject(parent), look_(std::move(look)) {}

void ControlLook::set(const Look& look) {
  if (look == look_) return;
  look_ = look;
  emit changed();
}

}  // namespace varno::app
