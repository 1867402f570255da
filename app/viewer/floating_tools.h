#pragma once
// What the floating tools over a remote picture keep outside their view: the circle's stored place, the placing
// rules, and a one-second clock for the session time while any floating tools are shown. Each view reads the
// stored place once when it is made and stores it again after every drop.
#include <QAbstractListModel>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSettings>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "common/services/repeating_alarm.h"
#include "viewer/viewer_tools.h"

namespace varno::app {

class CircleSnap {
  Q_GADGET
  QML_VALUE_TYPE(circleSnap)
  Q_PROPERTY(bool onRight MEMBER on_right)
  Q_PROPERTY(double heightFraction MEMBER height_fraction)

 public:
  bool on_right = true;
  double height_fraction = 0.62;
};

class FloatingToolsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(double now READ now NOTIFY ticked)

 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;
  FloatingToolsModel(QSettings& store, Now now, AlarmMaker alarms, QObject* parent = nullptr);
  ~FloatingToolsModel() override;

  // Milliseconds since the epoch, renewed every second while the clock is held.
  [[nodiscard]] double now() const;
  // Views hold the clock while they are shown.
  Q_INVOKABLE void holdClock(bool on);

  // The stored place, or the right edge at 0.62 of the height where nothing is stored.
  Q_INVOKABLE bool storedOnRight() const;
  Q_INVOKABLE double storedHeight() const;

  Q_INVOKABLE QPointF rest(bool on_right, double height_fraction, QSizeF area) const;
  Q_INVOKABLE QPointF dragged(QPointF from, QPointF delta, QSizeF area) const;
  // Snaps a circle dropped at `at` and stores its new place.
  Q_INVOKABLE varno::app::CircleSnap drop(QPointF at, QSizeF area, double height_fraction);
  Q_INVOKABLE QRectF bar(QPointF circle_at, bool on_right, int buttons, QSizeF area) const;
  Q_INVOKABLE QRectF moreBand(const QRectF& bar, bool on_right, QSizeF area) const;
  // The details' window-size chips as maps of "width", "height", "label" and "marked".
  Q_INVOKABLE QVariantList sizeChips(int picture_width, int picture_height) const;

  // The time from `started_ms` to `now_ms`: "m:ss" under an hour, "h:mm:ss" from one hour on.
  Q_INVOKABLE QString sessionTime(double started_ms, double now_ms) const;
  // The circle's tooltip: the title, "Can control" or "View only" when `control` is 1 or 0 (not -1), and the
  // session time, joined by " · ".
  Q_INVOKABLE QString statusText(const QString& title, int control, double started_ms, double now_ms) const;
  // Whether a key with Qt's modifier bits is the combination that takes the keyboard back from a remote screen.
  Q_INVOKABLE bool takesKeysBack(int key, int modifiers) const;

 signals:
  void ticked();

 private:
  QSettings& store_;
  Now now_;
  std::unique_ptr<RepeatingAlarm> clock_;
  int holders_ = 0;
};

// The tools of one viewing screen, in bar order, for the floating tools to show.
class ViewerToolList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by a viewing screen")
  Q_PROPERTY(bool anyFlagged READ anyFlagged NOTIFY toolsChanged)
  Q_PROPERTY(int onBarCount READ onBarCount NOTIFY toolsChanged)
  Q_PROPERTY(int count READ count NOTIFY toolsChanged)

 public:
  enum Role { KeyRole = Qt::UserRole + 1, LabelRole, IconRole, MarkRole, CaptionRole, FlaggedRole, OnBarRole,
              CountRole };

  using QAbstractListModel::QAbstractListModel;
  // Takes the screen's tools; rows of the same keys are changed in place.
  void set(std::vector<ViewerTool> tools);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
  [[nodiscard]] bool anyFlagged() const;
  [[nodiscard]] int onBarCount() const;
  [[nodiscard]] int count() const { return rowCount(); }

 signals:
  void toolsChanged();

 private:
  std::vector<ViewerTool> tools_;
};

}  // namespace varno::app
