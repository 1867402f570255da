#pragma once
// Saved VNC devices for the VNC list and the home page's starred section: each call keeps a list of its own.
#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "vnc/testing/vnc_fakes.h"
#include "vnc/vnc_device_store.h"
#include "vnc/vnc_screens.h"

namespace varno::test {

class VncFixture : public QObject {
  Q_OBJECT

 public:
  // The VNC screens over a list of one starred device of this name and address.
  Q_INVOKABLE varno::app::VncScreens* saved(const QString& name, const QString& address) {
    auto& made = made_.emplace_back(std::make_unique<Made>(folder_.filePath(QString::number(made_.size()) + ".ini")));
    app::VncDeviceStore(made->settings, made->api)
        .saveDevice({.id = QStringLiteral("1"), .name = name, .address = address, .starred = true});
    made->screens.reload();
    QQmlEngine::setObjectOwnership(&made->screens, QQmlEngine::CppOwnership);
    return &made->screens;
  }

 private:
  struct Made {
    explicit Made(const QString& file) : settings(file, QSettings::IniFormat) {}
    QSettings settings;
    FakeVncApi api;
    app::VncScreens screens{settings, api};
  };

  QTemporaryDir folder_;
  std::vector<std::unique_ptr<Made>> made_;
};

}  // namespace varno::test
