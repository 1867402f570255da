#pragma once
// Open remotes over fake joins for the views' tests, with alarms that fire only when the test says: the tests
// reach it as the singleton TestRemotes of the module VarNoTest.
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <utility>
#include <vector>

#include "viewer/remotes.h"
#include "viewer/testing/fake_joining_handle.h"
#include "viewer/texture_registrar.h"
#include "viewer/viewer_services.h"
#include "vnc/testing/vnc_fakes.h"
#include "vnc/vnc_session_model.h"

namespace varno::test {

class RemotesFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(varno::app::Remotes* remotes READ remotes CONSTANT)
  // The screens' services of a main program that shows no picture.
  Q_PROPERTY(varno::app::ViewerServices* services READ services CONSTANT)

 public:
  // The screens' floating tools keep their place in a settings file of the fixture's own.
  RemotesFixture() { services_.setFloatingTools(&floating_); }

  [[nodiscard]] app::Remotes* remotes() { return &remotes_; }
  [[nodiscard]] app::ViewerServices* services() { return &services_; }

  // Opens a remote of `sharer` with displays 1920 × 1080 of these ids, showing `shown`, with a picture of one
  // colour (`colour` "#rrggbb") or none (empty).
  Q_INVOKABLE void open(const QString& sharer, const QVariantList& ids, uint shown, const QString& colour) {
    auto joining = std::make_shared<app::FakeJoiningHandle>();
    joining->sharer_info.typed_name = sharer.toStdString();
    joining->remote_displays = displays(ids, shown);
    if (!colour.isEmpty()) joining->picture = picture(colour);
    joins_.push_back(joining);
    remotes_.add({joining, joins_.size() % 2 == 1, std::nullopt});
    answerScreens();
  }

  // Opens a VNC remote of the device `name`, whose server calls its desktop `remote_name`, with a picture of one
  // colour; its session stays the fixture's.
  Q_INVOKABLE varno::app::VncSessionModel* openVnc(const QString& name, const QString& colour,
                                                   const QString& remote_name = QStringLiteral("office")) {
    auto connection = std::make_shared<FakeVncConnection>();
    connection->picture = picture(colour);
    connection->remote_name = remote_name;
    vnc_connections_.push_back(connection);
    app::VncDevice device;
    device.name = name;
    device.address = QStringLiteral("192.168.1.20");
    vncs_.push_back(std::make_unique<app::VncSessionModel>(
        app::VncTab{device, connection, std::nullopt}, idle, [] { return std::chrono::steady_clock::now(); },
        QDateTime::currentDateTime()));
    remotes_.addVnc(vncs_.back().get());
    QQmlEngine::setObjectOwnership(vncs_.back().get(), QQmlEngine::CppOwnership);
    return vncs_.back().get();
  }

  // The sharer of the remote opened `n`-th now reports these displays; the display poll reads them.
  Q_INVOKABLE void report(int n, const QVariantList& ids, uint shown) {
    joins_.at(std::size_t(n))->remote_displays = displays(ids, shown);
    remotes_.readDisplays();
  }

  // Answers every call waiting on a core: the on-screen switches, then the stops.
  Q_INVOKABLE void answerScreens() {
    for (bool again = true; again;) {
      again = false;
      for (const auto& joining : joins_) {
        if (joining->on_screen.empty()) continue;
        auto done = std::move(joining->on_screen.front());
        joining->on_screen.erase(joining->on_screen.begin());
        done({});
        again = true;
      }
    }
  }
  Q_INVOKABLE void answerStops() {
    for (const auto& joining : joins_)
      if (auto done = std::exchange(joining->stopping, std::nullopt)) (*done)({});
  }

  // The sharer of the remote opened `n`-th leaves: its session ends by itself.
  Q_INVOKABLE void leave(int n) {
    if (auto done = std::exchange(joins_.at(std::size_t(n))->ending, std::nullopt)) (*done)({});
  }

  // The calls the remote opened `n`-th made so far, forgotten; and how many picture copies it gave.
  Q_INVOKABLE QStringList take(int n) { return joins_.at(std::size_t(n))->take(); }
  Q_INVOKABLE int copies(int n) const { return int(joins_.at(std::size_t(n))->copies.size()); }

  // The buttons held with each pointer event that the VNC remote opened `n`-th sent so far, forgotten.
  Q_INVOKABLE QList<int> vncButtons(int n) {
    auto& sent = vnc_connections_.at(std::size_t(n))->pointers;
    QList<int> buttons;
    for (const auto& pointer : sent) buttons.append(pointer.buttons);
    sent.clear();
    return buttons;
  }

  // Ends every remote, for the next test.
  Q_INVOKABLE void closeAll() {
    while (remotes_.count() > 0) {
      remotes_.end(0);
      answerScreens();
      answerStops();
    }
    joins_.clear();
    vncs_.clear();
    vnc_connections_.clear();
  }

 private:
  static api::PictureCopy picture(const QString& colour) {
    const QColor c(colour);
    api::PictureCopy copy{.width = 160, .height = 90, .rgba = {}};
    const std::uint8_t pixel[4] = {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), 255};
    for (int i = 0; i < 160 * 90; ++i) copy.rgba.insert(copy.rgba.end(), pixel, pixel + 4);
    return copy;
  }

  static api::RemoteDisplays displays(const QVariantList& ids, uint shown) {
    api::RemoteDisplays d{.shown = shown};
    for (const QVariant& id : ids) d.displays.push_back({id.toUInt(), 1920, 1080});
    return d;
  }

  class IdleAlarm final : public app::RepeatingAlarm {
   public:
    void run(std::chrono::milliseconds) override { on_ = true; }
    void stop() override { on_ = false; }
    [[nodiscard]] bool active() const override { return on_; }

   private:
    bool on_ = false;
  };

  static std::unique_ptr<app::RepeatingAlarm> idle(std::function<void()>) { return std::make_unique<IdleAlarm>(); }

  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("viewer.ini")), QSettings::IniFormat};
  app::FloatingToolsModel floating_{store_, [] { return std::chrono::system_clock::now(); }, idle};
  app::TextureRegistrar textures_;
  app::ViewerServices services_{textures_, nullptr, nullptr, 3};
  std::vector<std::shared_ptr<app::FakeJoiningHandle>> joins_;
  std::vector<std::unique_ptr<app::VncSessionModel>> vncs_;
  std::vector<std::shared_ptr<FakeVncConnection>> vnc_connections_;
  app::Remotes remotes_{nullptr, idle};
};

}  // namespace varno::test
