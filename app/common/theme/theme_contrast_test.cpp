// The palettes' texts stand out from their grounds as a reader needs, 4.5:1 for text and 3:1 for the keyboard
// focus ring, in the light and the dark look, computed as the web's contrast ratio.
#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>

#include "common/theme/control_look.h"
#include "common/theme/varno_colors.h"

namespace varno::app {
namespace {

// A colour that may be see-through, as it shows over an opaque ground.
QColor over(const QColor& colour, const QColor& ground) {
  const double a = colour.alphaF();
  return QColor::fromRgbF(float(colour.redF() * a + ground.redF() * (1 - a)),
                          float(colour.greenF() * a + ground.greenF() * (1 - a)),
                          float(colour.blueF() * a + ground.blueF() * (1 - a)));
}

double luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& colour, const QColor& ground) {
  const double a = luminance(over(colour, ground));
  const double b = luminance(ground);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ThemeContrast, TextsAndFocusRingsStandOutInBothLooks) {
  const struct {
    const char* name;
    const Palette& palette;
  } looks[] = {{"light", light_palette}, {"dark", dark_palette}};
  for (const auto& look : looks) {
    const Palette& p = look.palette;
    const Look page = standard_look(p);
    const Look on_card = on_accent_look(p);
    const QColor card = QColor::fromRgba(p.accentCard);
    const QColor ground = QColor::fromRgba(p.page);
    const QColor surface = QColor::fromRgba(p.surface);
    const struct {
      const char* name;
      QColor colour;
      QColor ground;
      double least;
    } cases[] = {
        {"share card title", on_card.text, card, 4.5},
        {"share card help", on_card.mutedText, card, 4.5},
        {"share card button", on_card.fillText, on_card.fill, 4.5},
        {"share card focus ring", on_card.focusRing, card, 3},
        {"page text", page.text, ground, 4.5},
        {"small text on a card", page.mutedText, surface, 4.5},
        {"filled button", page.fillText, page.fill, 4.5},
        {"focus ring on the page", page.focusRing, ground, 3},
        {"focus ring on a card", page.focusRing, surface, 3},
    };
    for (const auto& c : cases)
      EXPECT_GE(contrast(c.colour, c.ground), c.least) << look.name << ": " << c.name;
  }
}

}  // namespace
}  // namespace varno::app
