#include "common/theme/metrics.h"

#include <QGuiApplication>

namespace varno::app {
namespace {

struct Style {
  int size;
  QFont::Weight weight;
  double line_height;
};

Style style_of(Metrics::TextStyle style) {
  using S = Metrics::TextStyle;
  switch (style) {
    case S::HeadlineSmall: return {24, QFont::Bold, 1.35};
    case S::TitleLarge: return {18, QFont::Bold, 1.4};
    case S::TitleMedium: return {16, QFont::DemiBold, 1.4};
    case S::BodyLarge: return {17, QFont::Normal, 1.5};
    case S::BodyMedium: return {15, QFont::Normal, 1.6};
    case S::BodySmall: return {13, QFont::Normal, 1.5};
    case S::LabelLarge: return {16, QFont::DemiBold, 1.0};
    case S::FilledButton: return {18, QFont::DemiBold, 1.0};
    case S::OutlinedButton: return {16, QFont::DemiBold, 1.0};
    case S::QuietButton: return {15, QFont::DemiBold, 1.0};
  }
  return {15, QFont::Normal, 1.6};
}

}  // namespace

QFont Metrics::font(TextStyle style) {
  const Style s = style_of(style);
  QFont font = QGuiApplication::font();
  font.setPixelSize(s.size);
  font.setWeight(s.weight);
  font.setCapitalization(QFont::MixedCase);
  return font;
}

QFont Metrics::markFont(double pixelSize, bool bold) {
  QFont font = QGuiApplication::font();
  font.setFamilies({QStringLiteral("Noto Looped Thai"), QStringLiteral("Noto Looped Lao"), font.family()});
  font.setPixelSize(qRound(pixelSize));
  font.setBold(bold);
  return font;
}

double Metrics::lineHeight(TextStyle style) { return style_of(style).line_height; }

}  // namespace varno::app
