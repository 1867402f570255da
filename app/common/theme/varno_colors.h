#pragma once
// The app's palette in its light and dark form: one colour per role, the same roles in both. Screens read the
// palette in force through a VarNoColors object, which tells its readers when the look switches.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

struct Palette {
  QRgb accent;  // focus and active accent: focused field border, progress, the active code box
  QRgb primary;  // the filled buttons' colour
  QRgb accentText;  // text and icons on accent-tinted chips and tags; quiet buttons
  QRgb accentSoft;  // background of accent-tinted chips, tags and rows
  QRgb accentLine;  // border of a filled code box and of the update banner
  QRgb onAccent;  // text on the accent colour and on the accent card
  QRgb accentCard;  // ground of the idle share card, dark enough for `onAccent` text in either look
  QRgb onAccentButton;  // filled-button background and field borders on accent surfaces
  QRgb onAccentButtonText;  // filled-button text and the focused field border on accent surfaces
  QRgb accentDeep;  // deep accent containers
  QRgb onAccentDeep;  // text on deep accent containers
  QRgb warning;  // warning icons and "not ready" marks
  QRgb warningText;  // text of an expiring code's chip
  QRgb warningSoft;  // background of an expiring code's chip
  QRgb danger;  // red text buttons and blocked marks
  QRgb dangerFill;  // background of stop buttons
  QRgb page;  // page background and code areas
  QRgb surface;  // cards, fields and empty code boxes
  QRgb accentSurface;  // filled code boxes and the update banner
  QRgb track;  // tab strip, snapshot placeholder, progress track
  QRgb line;  // card borders and dividers
  QRgb lineStrong;  // field borders, empty code box border, outline
  QRgb lineMuted;  // border of the waiting card
  QRgb inkFaint;  // ring of an unselected radio dot and faint icons
  QRgb ink;  // main text
  QRgb inkSoft;  // secondary text and quiet buttons
  QRgb inkMuted;  // hints and small text
  QRgb warningCard;  // background of a warning card
  QRgb warningCardLine;  // border of a warning card
  QRgb warningCardText;  // text of a warning card
  QRgb successText;  // "ready" and "allowed" marks and texts
  QRgb dangerCard;  // background of a blocked card
  QRgb dangerCardLine;  // border of a blocked card
  QRgb dangerCardText;  // text of a blocked card
};

// The light palette is near-white with dark text, the dark one near-black with light text. The light accent is
// also the product mark's tile.
extern const Palette light_palette;
extern const Palette dark_palette;

class VarNoColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the theme")
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(QColor primary READ primary NOTIFY changed)
  Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
  Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY changed)
  Q_PROPERTY(QColor accentLine READ accentLine NOTIFY changed)
  Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
  Q_PROPERTY(QColor accentCard READ accentCard NOTIFY changed)
  Q_PROPERTY(QColor onAccentButton READ onAccentButton NOTIFY changed)
  Q_PROPERTY(QColor onAccentButtonText READ onAccentButtonText NOTIFY changed)
  Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY changed)
  Q_PROPERTY(QColor onAccentDeep READ onAccentDeep NOTIFY changed)
  Q_PROPERTY(QColor warning READ warning NOTIFY changed)
  Q_PROPERTY(QColor warningText READ warningText NOTIFY changed)
  Q_PROPERTY(QColor warningSoft READ warningSoft NOTIFY changed)
  Q_PROPERTY(QColor danger READ danger NOTIFY changed)
  Q_PROPERTY(QColor dangerFill READ dangerFill NOTIFY changed)
  Q_PROPERTY(QColor page READ page NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor accentSurface READ accentSurface NOTIFY changed)
  Q_PROPERTY(QColor track READ track NOTIFY changed)
  Q_PROPERTY(QColor line READ line NOTIFY changed)
  Q_PROPERTY(QColor lineStrong READ lineStrong NOTIFY changed)
  Q_PROPERTY(QColor lineMuted READ lineMuted NOTIFY changed)
  Q_PROPERTY(QColor inkFaint READ inkFaint NOTIFY changed)
  Q_PROPERTY(QColor ink READ ink NOTIFY changed)
  Q_PROPERTY(QColor inkSoft READ inkSoft NOTIFY changed)
  Q_PROPERTY(QColor inkMuted READ inkMuted NOTIFY changed)
  Q_PROPERTY(QColor warningCard READ warningCard NOTIFY changed)
  Q_PROPERTY(QColor warningCardLine READ warningCardLine NOTIFY changed)
  Q_PROPERTY(QColor warningCardText READ warningCardText NOTIFY changed)
  Q_PROPERTY(QColor successText READ successText NOTIFY changed)
  Q_PROPERTY(QColor dangerCard READ dangerCard NOTIFY changed)
  Q_PROPERTY(QColor dangerCardLine READ dangerCardLine NOTIFY changed)
  Q_PROPERTY(QColor dangerCardText READ dangerCardText NOTIFY changed)

 public:
  explicit VarNoColors(const Palette& palette, QObject* parent = nullptr);

  [[nodiscard]] const Palette& palette() const { return *palette_; }
  // Tells the readers only when the palette differs.
  void set(const Palette& palette);

  [[nodiscard]] QColor accent() const { return QColor::fromRgba(palette_->accent); }
  [[nodiscard]] QColor primary() const { return QColor::fromRgba(palette_->primary); }
  [[nodiscard]] QColor accentText() const { return QColor::fromRgba(palette_->accentText); }
  [[nodiscard]] QColor accentSoft() const { return QColor::fromRgba(palette_->accentSoft); }
  [[nodiscard]] QColor accentLine() const { return QColor::fromRgba(palette_->accentLine); }
  [[nodiscard]] QColor onAccent() const { return QColor::fromRgba(palette_->onAccent); }
  [[nodiscard]] QColor accentCard() const { return QColor::fromRgba(palette_->accentCard); }
  [[nodiscard]] QColor onAccentButton() const { return QColor::fromRgba(palette_->onAccentButton); }
  [[nodiscard]] QColor onAccentButtonText() const { return QColor::fromRgba(palette_->onAccentButtonText); }
  [[nodiscard]] QColor accentDeep() const { return QColor::fromRgba(palette_->accentDeep); }
  [[nodiscard]] QColor onAccentDeep() const { return QColor::fromRgba(palette_->onAccentDeep); }
  [[nodiscard]] QColor warning() const { return QColor::fromRgba(palette_->warning); }
  [[nodiscard]] QColor warningText() const { return QColor::fromRgba(palette_->warningText); }
  [[nodiscard]] QColor warningSoft() const { return QColor::fromRgba(palette_->warningSoft); }
  [[nodiscard]] QColor danger() const { return QColor::fromRgba(palette_->danger); }
  [[nodiscard]] QColor dangerFill() const { return QColor::fromRgba(palette_->dangerFill); }
  [[nodiscard]] QColor page() const { return QColor::fromRgba(palette_->page); }
  [[nodiscard]] QColor surface() const { return QColor::fromRgba(palette_->surface); }
  [[nodiscard]] QColor accentSurface() const { return QColor::fromRgba(palette_->accentSurface); }
  [[nodiscard]] QColor track() const { return QColor::fromRgba(palette_->track); }
  [[nodiscard]] QColor line() const { return QColor::fromRgba(palette_->line); }
  [[nodiscard]] QColor lineStrong() const { return QColor::fromRgba(palette_->lineStrong); }
  [[nodiscard]] QColor lineMuted() const { return QColor::fromRgba(palette_->lineMuted); }
  [[nodiscard]] QColor inkFaint() const { return QColor::fromRgba(palette_->inkFaint); }
  [[nodiscard]] QColor ink() const { return QColor::fromRgba(palette_->ink); }
  [[nodiscard]] QColor inkSoft() const { return QColor::fromRgba(palette_->inkSoft); }
  [[nodiscard]] QColor inkMuted() const { return QColor::fromRgba(palette_->inkMuted); }
  [[nodiscard]] QColor warningCard() const { return QColor::fromRgba(palette_->warningCard); }
  [[nodiscard]] QColor warningCardLine() const { return QColor::fromRgba(palette_->warningCardLine); }
  [[nodiscard]] QColor warningCardText() const { return QColor::fromRgba(palette_->warningCardText); }
  [[nodiscard]] QColor successText() const { return QColor::fromRgba(palette_->successText); }
  [[nodiscard]] QColor dangerCard() const { return QColor::fromRgba(palette_->dangerCard); }
  [[nodiscard]] QColor dangerCardLine() const { return QColor::fromRgba(palette_->dangerCardLine); }
  [[nodiscard]] QColor dangerCardText() const { return QColor::fromRgba(palette_->dangerCardText); }

 signals:
  void changed();

 private:
  const Palette* palette_;
};

}  // namespace varno::app
