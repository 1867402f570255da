#pragma once
// The my-devices list as the screens show it: this computer on its own, the account's other devices as cards
// with online ones first, and the list's own steps (loading once, renaming, signing a device out) with the
// failures they show.
#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "devices/my_devices.h"

namespace varno::app {

// "just now", "5 minutes ago", "1 hour ago", "2 days ago": the time from `time` to `now`, cut toward zero.
[[nodiscard]] QString lastActiveText(const QDateTime& now, const QDateTime& time);
// "1 device", "0 devices", "3 devices": how many devices the account has.
[[nodiscard]] QString deviceCountText(int count);
// Cards in a row at `width`: (width + 12) / 312, between 1 and 3.
[[nodiscard]] int deviceCardColumns(double width);
// Device tiles in a row of the home page at `width`: one per 220, between 1 and 5.
[[nodiscard]] int homeTileColumns(double width);
// The platform as a person writes it: "Windows", "macOS", "Linux", "Android", "iOS"; others as listed.
[[nodiscard]] QString platformName(const QString& platform);

class DeviceCards : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with the devices")
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  // How many devices the account has, this one included; empty while the list is not loaded.
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(QString signingOut READ signingOut NOTIFY changed)
  Q_PROPERTY(bool hasThisDevice READ hasThisDevice NOTIFY changed)
  Q_PROPERTY(QString thisDeviceId READ thisDeviceId NOTIFY changed)
  Q_PROPERTY(QString thisDeviceName READ thisDeviceName NOTIFY changed)
  Q_PROPERTY(bool thisDeviceIsPhone READ thisDeviceIsPhone NOTIFY changed)
  Q_PROPERTY(bool thisDeviceRemotable READ thisDeviceRemotable NOTIFY changed)

 public:
  enum Role {
    DeviceIdRole = Qt::UserRole + 1,
    NameRole,
    PhoneRole,
    RemotableRole,
    OnlineRole,
    StatusRole,
    PasswordRole,
    AskableRole,
    SnapshotRole,
    HomeStatusRole,
  };

  using Clock = std::function<QDateTime()>;

  explicit DeviceCards(MyDevices& devices, Clock now = &QDateTime::currentDateTimeUtc, QObject* parent = nullptr);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  // Lists the devices; a failure stays shown until a load succeeds or the list comes from elsewhere.
  Q_INVOKABLE void load();
  // Renames a device; the same name sends nothing.
  Q_INVOKABLE void rename(const QString& deviceId, const QString& name);
  // Signs a device out of the account; every options button waits meanwhile.
  Q_INVOKABLE void signOut(const QString& deviceId);
  [[nodiscard]] Q_INVOKABLE static int columns(double width) { return deviceCardColumns(width); }
  [[nodiscard]] Q_INVOKABLE static int homeColumns(double width) { return homeTileColumns(width); }

  [[nodiscard]] int count() const { return int(others_.size()); }
  [[nodiscard]] bool loaded() const { return devices_.devices().has_value(); }
  [[nodiscard]] QString countText() const;
  [[nodiscard]] QString loadError() const { return loadError_; }
  [[nodiscard]] QString signingOut() const { return signingOut_; }
  [[nodiscard]] bool hasThisDevice() const { return this_.has_value(); }
  [[nodiscard]] QString thisDeviceId() const { return this_ ? this_->deviceId : QString(); }
  [[nodiscard]] QString thisDeviceName() const { return this_ ? this_->name : QString(); }
  [[nodiscard]] bool thisDeviceIsPhone() const;
  [[nodiscard]] bool thisDeviceRemotable() const;

 signals:
  void changed();
  // A rename or a sign-out failed; the text goes into the notice bar.
  void failed(const QString& text);

 private:
  void rebuild();
  [[nodiscard]] QString nameOf(const QString& deviceId) const;

  MyDevices& devices_;
  Clock now_;
  std::optional<MyDevice> this_;
  QList<MyDevice> others_;
  QString loadError_;
  QString signingOut_;
};

}  // namespace varno::app
