#pragma once
// The animated product mark shown while the app waits, moving only while it is visible; with `still` set
// (animations switched off) it is drawn without motion. VarNoLogo is the still mark of kind person.
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include "common/marks/mark_painter.h"

namespace varno::app {

class LoadingMark : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
  Q_PROPERTY(bool still READ still WRITE setStill NOTIFY stillChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

 public:
  // The declaration order fixes the periods: working 2200 ms, person 900 ms, answer 1400 ms. (QML wants the
  // names capitalised.)
  enum class Kind { Working = int(LoadingKind::working), Person = int(LoadingKind::person),
                    Answer = int(LoadingKind::answer) };
  Q_ENUM(Kind)

  explicit LoadingMark(QQuickItem* parent = nullptr);

  [[nodiscard]] Kind kind() const { return kind_; }
  void setKind(Kind kind);
  [[nodiscard]] bool still() const { return still_; }
  // Stops the animation at 0 while set; repeats it again when cleared.
  void setStill(bool still);
  // The animation's value, 0 to 1.
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] int period() const { return animation_.duration(); }
  [[nodiscard]] bool running() const { return animation_.state() == QAbstractAnimation::Running; }

  void paint(QPainter* painter) override;

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 signals:
  void kindChanged();
  void stillChanged();
  void progressChanged();

 private:
  void restart();

  Kind kind_ = Kind::Working;
  bool still_ = false;
  double progress_ = 0;
  QVariantAnimation animation_;
};

}  // namespace varno::app
