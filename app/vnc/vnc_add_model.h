#pragma once
// The add and edit page of a saved VNC device: the address is checked with the core as it is typed, and only an
// address of a single device on the local network or a VPN (or a name the core checks when connecting) with a
// port from 1 to 65535 can be saved.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

#include "vnc/vnc_device_store.h"

namespace varno::app {

class VncAddModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the VNC screens")
  Q_PROPERTY(bool editing READ editing CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
  Q_PROPERTY(QString port READ port WRITE setPort NOTIFY changed)
  Q_PROPERTY(bool isMac READ isMac WRITE setIsMac NOTIFY changed)
  Q_PROPERTY(Note note READ note NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  // What the page says under the address.
  enum class Note { Nothing, Lan, ThisDevice, Vpn, DeviceName, Internet, NotAHost };
  Q_ENUM(Note)

  // `device`: the device to edit, none to add one.
  VncAddModel(VncDeviceStore& store, VncApi& api, std::optional<VncDevice> device,
              std::function<std::chrono::system_clock::time_point()> now, QObject* parent = nullptr);

  // Stores the device; false when it cannot be saved.
  Q_INVOKABLE bool save();
  // Removes the edited device (and any password kept for it); `deleted` tells when it is done.
  Q_INVOKABLE void remove();

  [[nodiscard]] bool editing() const { return device_.has_value(); }
  [[nodiscard]] QString name() const { return name_; }
  [[nodiscard]] QString address() const { return address_; }
  [[nodiscard]] QString port() const { return port_; }
  [[nodiscard]] bool isMac() const { return is_mac_; }
  void setName(const QString& name);
  void setAddress(const QString& address);
  void setPort(const QString& port);
  void setIsMac(bool isMac);
  [[nodiscard]] Note note() const;
  [[nodiscard]] bool canSave() const;
  // The port text as a number from 1 to 65535, else none.
  [[nodiscard]] std::optional<int> portNumber() const;

 signals:
  void changed();
  void deleted();

 private:
  VncDeviceStore& store_;
  VncApi& api_;
  std::optional<VncDevice> device_;
  std::function<std::chrono::system_clock::time_point()> now_;
  QString name_;
  QString address_;
  QString port_;
  bool is_mac_ = true;
};

}  // namespace varno::app
