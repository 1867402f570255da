#pragma once
// The VNC screens' models over one saved list: the device list and its starred part, the add, edit and connect
// pages, and the sessions that run. A page asks for its model here and owns it; the sessions stay here until
// they end.
#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <vector>

#include "vnc/vnc_add_model.h"
#include "vnc/vnc_connect_model.h"
#include "vnc/vnc_device_list.h"
#include "vnc/vnc_session_model.h"

namespace varno::app {

struct VncClocks {
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  VncSessionModel::SteadyNow steady = [] { return std::chrono::steady_clock::now(); };
  AlarmMaker alarms = qtAlarm;
};

class VncScreens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(varno::app::VncDeviceList* devices READ devices CONSTANT)
  Q_PROPERTY(varno::app::VncDeviceList* starred READ starred CONSTANT)

 public:
  // The settings store and the API outlive the screens.
  VncScreens(QSettings& settings, VncApi& api, VncClocks clocks = {}, QObject* parent = nullptr);
  ~VncScreens() override;

  [[nodiscard]] VncDeviceList* devices() { return &devices_; }
  [[nodiscard]] VncDeviceList* starred() { return &starred_; }
  // Reads both lists again.
  Q_INVOKABLE void reload();
  // The add page's model for a new device (empty id) or the edit page's for the saved one; the caller owns it.
  Q_INVOKABLE varno::app::VncAddModel* editor(const QString& id);
  // The connect page's model of a saved device, null when none has the id; the caller owns it.
  Q_INVOKABLE varno::app::VncConnectModel* connector(const QString& id);

 signals:
  // A session connected: its tab opens. The session stays here until it closes.
  void opened(varno::app::VncSessionModel* session);

 private:
  [[nodiscard]] std::optional<VncDevice> find(const QString& id) const;
  [[nodiscard]] QDateTime now() const;
  void open(VncTab tab);

  VncApi& api_;
  VncDeviceStore store_;
  VncClocks clocks_;
  VncDeviceList devices_;
  VncDeviceList starred_;
  std::vector<VncSessionModel*> sessions_;
};

}  // namespace varno::app
