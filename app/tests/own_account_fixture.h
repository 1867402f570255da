#pragma once
// One account on the test account service, signed in on this desk, for the screens that show the account's own
// devices: a phone, a tablet and a laptop that takes a password are signed in to it as well, every device but the
// phone is online as the watch reports it, and the laptop's last picture is kept.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

#include "account/account_screens.h"
#include "account/http_account_api.h"
#include "devices/device_cards.h"
#include "devices/my_devices.h"
#include "devices/snapshots.h"
#include "fixtures/account_server.h"
#include "own_devices_fakes.h"

namespace varno::app::test {

// A small remote desktop: a window on a blue screen over a dark task bar.
inline QByteArray desktopJpeg() {
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(QColor(0x2b, 0x4c, 0x7e));
  QPainter painter(&picture);
  painter.fillRect(20, 20, 180, 110, QColor(0xf2, 0xf2, 0xf2));
  painter.fillRect(0, 180, 320, 20, QColor(0x20, 0x20, 0x20));
  painter.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 80);
  return jpeg;
}

struct OwnAccount {
  explicit OwnAccount(const QString& dir) : store(dir + "/snapshots") {}

  // Signs `session` in by a code sent by e-mail and names its device.
  void signIn(AccountSession& session, const QString& name) {
    const auto challenge = call<OtpChallenge>([&](auto done) {
      session.requestOtp(OtpChannel::email, QStringLiteral("somchai@example.com"), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server.last_code("somchai@example.com"));
    ASSERT_TRUE(call<void>([&](auto done) { session.verifyOtp(challenge->otpId, code, std::move(done)); }));
    ASSERT_TRUE(call<void>([&](auto done) { session.describeThisDevice(name, std::move(done)); }));
  }

  // Signs the other devices in and lists them on this desk, online as the watch reports them: all three, or with
  // `others` at 2 the phone and the laptop, at 1 the laptop alone.
  void listOtherDevices(const QString& phoneName = QStringLiteral("Somchai's phone"), int others = 3) {
    if (others > 1) signIn(phoneSession, phoneName);
    if (others > 2) signIn(tabletSession, QStringLiteral("Tablet"));
    signIn(laptopSession, QStringLiteral("Office laptop"));
    ASSERT_TRUE(call<void>([&](auto done) { laptopSession.setUnattended(QStringLiteral("password"), std::move(done)); }));
    heldWatch = watch;
    devices.start();
    ASSERT_TRUE(call<void>([&](auto done) { devices.refresh(std::move(done)); }));
    QSet<QString> online;
    for (const auto& device : devices.devices().value_or(QList<MyDevice>{}))
      if (device.platform != QLatin1String("android")) online.insert(device.deviceId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch == nullptr; }, 60000));
    // The model holds the watch now; the online report arrives as from the server.
    heldWatch->push(OwnDevicesOnline{online});
    devices.keepSnapshot(deviceId(QStringLiteral("Office laptop")), desktopJpeg());
  }

  [[nodiscard]] QString deviceId(const QString& name) const {
    for (const auto& device : devices.devices().value_or(QList<MyDevice>{}))
      if (device.name == name) return device.deviceId;
    return {};
  }

  fixture::AccountServer server;
  HttpAccountApi api{QString::fromStdString(server.url())};
  NamedDevice desk{QStringLiteral("desk-0000000000000000000000000000")};
  NamedDevice phone{QStringLiteral("phone-00000000000000000000000000"), QStringLiteral("android")};
  NamedDevice tablet{QStringLiteral("tablet-0000000000000000000000000"), QStringLiteral("ios")};
  NamedDevice laptop{QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows")};
  AccountSession deskSession{api, desk};
  AccountSession phoneSession{api, phone};
  AccountSession tabletSession{api, tablet};
  AccountSession laptopSession{api, laptop};
  FileSnapshotStore store;
  FakeWatch* watch = new FakeWatch;
  // The watch once the model holds it, to report as the server would.
  FakeWatch* heldWatch = nullptr;
  MyDevices devices{deskSession,
                    [this](const QString&, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) {
                      done(std::unique_ptr<OwnDeviceWatch>(std::exchange(watch, nullptr)));
                    },
                    [] { return QStringLiteral("Somchai's desk"); },
                    store,
                    [](std::chrono::milliseconds, std::move_only_function<void()>) {}};
  DeviceCards cards{devices};
  AccountScreens screens{deskSession, [](std::function<void(PhotoResult)> done) { done(std::optional<QByteArray>()); }};
};

}  // namespace varno::app::test
