#include "vnc/vnc_device_store.h"

#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"

namespace varno::app {

QList<VncDevice> VncDeviceStore::devices() const {
  return vncDevicesFromJson(read_setting(settings_, keys::vnc_devices).toString().toUtf8());
}

void VncDeviceStore::saveDevice(const VncDevice& device) {
  QList<VncDevice> list = devices();
  const auto same = std::find_if(list.begin(), list.end(), [&](const VncDevice& d) { return d.id == device.id; });
  if (same != list.end())
    *same = device;
  else
    list.append(device);
  write(list);
}

void VncDeviceStore::deleteDevice(const QString& id, std::move_only_function<void()> done) {
  api_.forgetPassword(id, [this, id, done = std::move(done)]() mutable {
    QList<VncDevice> list = devices();
    list.removeIf([&](const VncDevice& d) { return d.id == id; });
    write(list);
    done();
  });
}

void VncDeviceStore::write(const QList<VncDevice>& devices) {
  write_setting(settings_, keys::vnc_devices, QString::fromUtf8(vncDevicesToJson(devices)));
}

}  // namespace varno::app
