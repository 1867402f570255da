#include "vnc/vnc_screens.h"

#include <QQmlEngine>

namespace varno::app {

VncScreens::VncScreens(QSettings& settings, VncApi& api, VncClocks clocks, QObject* parent)
    : QObject(parent),
      api_(api),
      store_(settings, api),
      clocks_(std::move(clocks)),
      devices_(store_, false, [this] { return now(); }),
      starred_(store_, true, [this] { return now(); }) {}

VncScreens::~VncScreens() {
  for (VncSessionModel* session : sessions_) delete session;
}

void VncScreens::reload() {
  devices_.reload();
  starred_.reload();
}

QDateTime VncScreens::now() const {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(clocks_.now().time_since_epoch()).count());
}

std::optional<VncDevice> VncScreens::find(const QString& id) const {
  for (const VncDevice& device : store_.devices())
    if (device.id == id) return device;
  return std::nullopt;
}

VncAddModel* VncScreens::editor(const QString& id) {
  auto* model = new VncAddModel(store_, api_, id.isEmpty() ? std::nullopt : find(id), clocks_.now);
  QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
  return model;
}

VncConnectModel* VncScreens::connector(const QString& id) {
  const auto device = find(id);
  if (!device) return nullptr;
  auto* model = new VncConnectModel(store_, api_, *device, [this] { return now(); },
                                    [this](VncTab tab) { open(std::move(tab)); });
  QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
  return model;
}

void VncScreens::open(VncTab tab) {
  auto* session = new VncSessionModel(std::move(tab), clocks_.alarms, clocks_.steady, now());
  QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
  sessions_.push_back(session);
  // An ended session goes once everything that heard of its end, its tab and screen among them, let go of it.
  connect(session, &VncSessionModel::closed, this, [this, session] {
    std::erase(sessions_, session);
    session->deleteLater();
  });
  reload();
  emit opened(session);
}

}  // namespace varno::app
