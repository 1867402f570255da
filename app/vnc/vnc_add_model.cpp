#include "vnc/vnc_add_model.h"

#include <QHostAddress>
#include <QPointer>

namespace varno::app {

VncAddModel::VncAddModel(VncDeviceStore& store, VncApi& api, std::optional<VncDevice> device,
                         std::function<std::chrono::system_clock::time_point()> now, QObject* parent)
    : QObject(parent),
      store_(store),
      api_(api),
      device_(std::move(device)),
      now_(std::move(now)),
      name_(device_ ? device_->name : QString()),
      address_(device_ ? device_->address : QString()),
      port_(QString::number(device_ ? device_->port : default_vnc_port)),
      is_mac_(device_ ? device_->isMac : true) {}

void VncAddModel::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit changed();
}

void VncAddModel::setAddress(const QString& address) {
  if (address == address_) return;
  address_ = address;
  emit changed();
}

void VncAddModel::setPort(const QString& port) {
  if (port == port_) return;
  port_ = port;
  emit changed();
}

void VncAddModel::setIsMac(bool isMac) {
  if (isMac == is_mac_) return;
  is_mac_ = isMac;
  emit changed();
}

VncAddModel::Note VncAddModel::note() const {
  switch (api_.checkAddress(address_)) {
    case api::VncAddressCheck::empty: return Note::Nothing;
    case api::VncAddressCheck::allowed:
      // A loopback address reaches a VNC server on this very computer, not one on the LAN.
      return QHostAddress(address_.trimmed()).isLoopback() ? Note::ThisDevice : Note::Lan;
    case api::VncAddressCheck::allowedVpn: return Note::Vpn;
    case api::VncAddressCheck::nameToResolve: return Note::DeviceName;
    case api::VncAddressCheck::blockedPublic: return Note::Internet;
    case api::VncAddressCheck::blockedNotAHost: return Note::NotAHost;
  }
  return Note::Nothing;
}

std::optional<int> VncAddModel::portNumber() const {
  bool ok = false;
  const int port = port_.trimmed().toInt(&ok);
  if (!ok || !isVncPort(port)) return std::nullopt;
  return port;
}

bool VncAddModel::canSave() const {
  const Note shown = note();
  return portNumber() && (shown == Note::Lan || shown == Note::ThisDevice || shown == Note::Vpn || shown == Note::DeviceName);
}

bool VncAddModel::save() {
  if (!canSave()) return false;
  const QString address = address_.trimmed();
  const QString name = name_.trimmed();
  VncDevice device{.id = device_ ? device_->id : newVncDeviceId(now_()),
                   .name = name.isEmpty() ? address : name,
                   .address = address,
                   .port = *portNumber(),
                   .isMac = is_mac_,
                   .username = {},
                   .lastUsed = std::nullopt,
                   .starred = false};
  if (device_) {
    device.username = device_->username;
    device.lastUsed = device_->lastUsed;
    device.starred = device_->starred;
  } else {
    // The first device ever added shows on the home page at once.
    device.starred = store_.devices().isEmpty();
  }
  store_.saveDevice(device);
  return true;
}

void VncAddModel::remove() {
  if (!device_) return;
  store_.deleteDevice(device_->id, [self = QPointer(this)] {
    if (self) emit self->deleted();
  });
}

}  // namespace varno::app
