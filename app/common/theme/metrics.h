#pragma once
// The sizes the screens repeat: text styles, the heights and corners of buttons and fields, the floating snack
// bar, and the width from which a page is laid out wide. One constant object per QML engine.
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

class Metrics : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int wideFrom READ wideFrom CONSTANT)
  Q_PROPERTY(int filledButtonHeight READ filledButtonHeight CONSTANT)
  Q_PROPERTY(int filledButtonRadius READ filledButtonRadius CONSTANT)
  Q_PROPERTY(int outlinedButtonHeight READ outlinedButtonHeight CONSTANT)
  Q_PROPERTY(int outlinedButtonRadius READ outlinedButtonRadius CONSTANT)
  Q_PROPERTY(int quietButtonSize READ quietButtonSize CONSTANT)
  Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)
  Q_PROPERTY(int fieldPaddingX READ fieldPaddingX CONSTANT)
  Q_PROPERTY(int fieldPaddingY READ fieldPaddingY CONSTANT)
  Q_PROPERTY(int snackBarMargin READ snackBarMargin CONSTANT)
  Q_PROPERTY(int snackBarRadius READ snackBarRadius CONSTANT)

 public:
  // The text styles; each has a size, a weight and a line height (see font and lineHeight).
  enum class TextStyle {
    HeadlineSmall, TitleLarge, TitleMedium, BodyLarge, BodyMedium, BodySmall, LabelLarge,
    FilledButton, OutlinedButton, QuietButton
  };
  Q_ENUM(TextStyle)

  using QObject::QObject;

  // The style's pixel size and weight, in the application's font family; never upper-cased.
  [[nodiscard]] Q_INVOKABLE static QFont font(varno::app::Metrics::TextStyle style);
  // A short mark of Thai or Lao letters beside Latin ones ("ก/A"), in faces that keep the letters' loops: in the
  // loopless faces a small bold ก reads as an n.
  [[nodiscard]] Q_INVOKABLE static QFont markFont(double pixelSize, bool bold);
  // The style's line height as a multiple of its size.
  [[nodiscard]] Q_INVOKABLE static double lineHeight(varno::app::Metrics::TextStyle style);

  // Pages at least this wide put their body in a card beside its actions.
  [[nodiscard]] static constexpr int wideFrom() { return 720; }
  // The smallest window every page is laid out for: the narrow layout down to this width, with room below the
  // header and the title for a body over the actions.
  [[nodiscard]] static constexpr int narrowestWindow() { return 320; }
  [[nodiscard]] static constexpr int lowestWindow() { return 480; }
  [[nodiscard]] static constexpr int filledButtonHeight() { return 56; }
  [[nodiscard]] static constexpr int filledButtonRadius() { return 16; }
  [[nodiscard]] static constexpr int outlinedButtonHeight() { return 52; }
  [[nodiscard]] static constexpr int outlinedButtonRadius() { return 14; }
  [[nodiscard]] static constexpr int quietButtonSize() { return 44; }
  [[nodiscard]] static constexpr int fieldRadius() { return 12; }
  [[nodiscard]] static constexpr int fieldPaddingX() { return 16; }
  [[nodiscard]] static constexpr int fieldPaddingY() { return 14; }
  [[nodiscard]] static constexpr int snackBarMargin() { return 16; }
  [[nodiscard]] static constexpr int snackBarRadius() { return 10; }
};

}  // namespace varno::app
