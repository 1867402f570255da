#pragma once
// The colours the shared controls (buttons, fields, labels, dividers) draw with. There are two looks: the usual one
// for content on the page, and one for content placed on the accent colour, such as the idle share card.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "common/theme/varno_colors.h"

namespace varno::app {

struct Look {
  QColor text;  // titles and body text
  QColor mutedText;  // small help text
  QColor fill;  // a filled button's background
  QColor fillText;  // a filled button's text
  QColor fillDisabled;  // a switched-off filled button's background
  QColor fillTextDisabled;  // a switched-off filled button's text
  QColor outlineFill;  // an outlined button's background
  QColor outlineText;  // an outlined button's text and icon
  QColor outline;  // an outlined button's border
  QColor quietText;  // a text button's text
  QColor stopFill;  // a stop button's background
  QColor stopText;  // a stop button's text
  QColor fieldFill;  // a field's background
  QColor fieldBorder;  // a field's border
  QColor fieldFocusBorder;  // a focused field's border, drawn 2 wide
  QColor focusRing;  // the ring around a control that has the keyboard focus
  QColor divider;  // dividers

  friend bool operator==(const Look&, const Look&) = default;
};

// Content on the page.
[[nodiscard]] Look standard_look(const Palette& palette);
// Content on the accent colour: light text, light filled buttons with accent text, light field borders and faint
// dividers; everything else as on the page.
[[nodiscard]] Look on_accent_look(const Palette& palette);

class ControlLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the theme")
  Q_PROPERTY(QColor text READ text NOTIFY changed)
  Q_PROPERTY(QColor mutedText READ mutedText NOTIFY changed)
  Q_PROPERTY(QColor fill READ fill NOTIFY changed)
  Q_PROPERTY(QColor fillText READ fillText NOTIFY changed)
  Q_PROPERTY(QColor fillDisabled READ fillDisabled NOTIFY changed)
  Q_PROPERTY(QColor fillTextDisabled READ fillTextDisabled NOTIFY changed)
  Q_PROPERTY(QColor outlineFill READ outlineFill NOTIFY changed)
  Q_PROPERTY(QColor outlineText READ outlineText NOTIFY changed)
  Q_PROPERTY(QColor outline READ outline NOTIFY changed)
  Q_PROPERTY(QColor quietText READ quietText NOTIFY changed)
  Q_PROPERTY(QColor stopFill READ stopFill NOTIFY changed)
  Q_PROPERTY(QColor stopText READ stopText NOTIFY changed)
  Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
  Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed)
  Q_PROPERTY(QColor fieldFocusBorder READ fieldFocusBorder NOTIFY changed)
  Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
  Q_PROPERTY(QColor divider READ divider NOTIFY changed)

 public:
  explicit ControlLook(Look look, QObject* parent = nullptr);

  [[nodiscard]] const Look& look() const { return look_; }
  // Tells the readers only when the look differs.
  void set(const Look& look);

  [[nodiscard]] QColor text() const { return look_.text; }
  [[nodiscard]] QColor mutedText() const { return look_.mutedText; }
  [[nodiscard]] QColor fill() const { return look_.fill; }
  [[nodiscard]] QColor fillText() const { return look_.fillText; }
  [[nodiscard]] QColor fillDisabled() const { return look_.fillDisabled; }
  [[nodiscard]] QColor fillTextDisabled() const { return look_.fillTextDisabled; }
  [[nodiscard]] QColor outlineFill() const { return look_.outlineFill; }
  [[nodiscard]] QColor outlineText() const { return look_.outlineText; }
  [[nodiscard]] QColor outline() const { return look_.outline; }
  [[nodiscard]] QColor quietText() const { return look_.quietText; }
  [[nodiscard]] QColor stopFill() const { return look_.stopFill; }
  [[nodiscard]] QColor stopText() const { return look_.stopText; }
  [[nodiscard]] QColor fieldFill() const { return look_.fieldFill; }
  [[nodiscard]] QColor fieldBorder() const { return look_.fieldBorder; }
  [[nodiscard]] QColor fieldFocusBorder() const { return look_.fieldFocusBorder; }
  [[nodiscard]] QColor focusRing() const { return look_.focusRing; }
  [[nodiscard]] QColor divider() const { return look_.divider; }

 signals:
  void changed();

 private:
  Look look_;
};

}  // namespace varno::app
