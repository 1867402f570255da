#pragma once
// A still picture of an open remote, taken once when the item is made and never refreshed: the switcher shows
// the last picture of each remote without asking the core for pictures while it is open. Until a picture exists
// (and when none came) it draws nothing and says so, so that the view shows its placeholder.
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "viewer/remotes.h"

namespace varno::app {

class PictureOf : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::Remotes* remotes READ remotes WRITE setRemotes NOTIFY remotesChanged REQUIRED)
  // The open remote's place; the picture is taken when it is first set to one, never again.
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
  Q_PROPERTY(int maxSide READ maxSide WRITE setMaxSide NOTIFY maxSideChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

 public:
  explicit PictureOf(QQuickItem* parent = nullptr);

  [[nodiscard]] Remotes* remotes() const { return remotes_; }
  void setRemotes(Remotes* remotes);
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index);
  [[nodiscard]] int maxSide() const { return max_side_; }
  void setMaxSide(int side);
  [[nodiscard]] bool hasPicture() const { return !image_.isNull(); }

  // Covers the item with the picture, cutting what overflows on the longer side.
  void paint(QPainter* painter) override;

 signals:
  void remotesChanged();
  void indexChanged();
  void maxSideChanged();
  void hasPictureChanged();

 protected:
  void componentComplete() override;

 private:
  void take();

  QPointer<Remotes> remotes_;
  int index_ = -1;
  int max_side_ = 300;
  bool taken_ = false;
  QImage image_;
};

}  // namespace varno::app
