#pragma once
// The saved VNC devices as cards: all of them for the device list, or only the starred ones for the home page.
// Rows are read again from the store on every reload, so that stars, names and last uses show at once.
#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "vnc/vnc_device_store.h"

namespace varno::app {

class VncDeviceList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the VNC screens")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // Whether any device is saved at all (the starred list may be empty while some are).
  Q_PROPERTY(bool anySaved READ anySaved NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, SummaryRole, LastUsedRole, StarredRole };

  VncDeviceList(VncDeviceStore& store, bool starredOnly, std::function<QDateTime()> now, QObject* parent = nullptr);

  Q_INVOKABLE void reload();
  // Flips the star of the device and stores it.
  Q_INVOKABLE void star(const QString& id);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
  [[nodiscard]] int count() const { return static_cast<int>(devices_.size()); }
  [[nodiscard]] bool anySaved() const { return any_saved_; }

 signals:
  void countChanged();

 private:
  VncDeviceStore& store_;
  bool starred_only_;
  std::function<QDateTime()> now_;
  QList<VncDevice> devices_;
  bool any_saved_ = false;
};

}  // namespace varno::app
