#pragma once
// The VNC devices saved on this computer, under "vnc_devices" in the per-user settings. Every operation reads
// the stored list again; there is no cache, so of two overlapping changes the one written last wins.
#include <QList>
#include <QSettings>

#include <functional>

#include "vnc/vnc_api.h"
#include "vnc/vnc_device.h"

namespace varno::app {

class VncDeviceStore {
 public:
  // Both belong to the caller and outlive the store.
  VncDeviceStore(QSettings& settings, VncApi& api) : settings_(settings), api_(api) {}

  [[nodiscard]] QList<VncDevice> devices() const;
  // Replaces the device with the same id in its place, or appends a new one.
  void saveDevice(const VncDevice& device);
  // Forgets a password kept under the id first, then removes the device; `done` runs once both are done.
  void deleteDevice(const QString& id, std::move_only_function<void()> done);

 private:
  void write(const QList<VncDevice>& devices);

  QSettings& settings_;
  VncApi& api_;
};

}  // namespace varno::app
