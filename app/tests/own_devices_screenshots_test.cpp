// The home page and the account page's device cards of an account with one or two other devices, on a real X
// server with a window manager, in English, Thai and Lao: a short row's tiles and cards keep their column's
// width, and each screen is grabbed into build/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <memory>

#include "asker_fakes.h"
#include "common/services/repeating_alarm.h"
#include "common/settings/language_setting.h"
#include "devices/device_cards.h"
#include "devices/snapshot_images.h"
#include "home/home_model.h"
#include "home/remote_asker.h"
#include "home_scene_root.h"
#include "own_account_fixture.h"
#include "screenshot_scene.h"
#include "sharing_fakes.h"
#include "unattended/clipboard_on_entry.h"
#include "unattended/unattended.h"
#include "unattended_fakes.h"
#include "viewer/remotes.h"
#include "viewer/texture_registrar.h"
#include "viewer/viewer_services.h"

namespace varno::app {
namespace {

using Language = LanguageSetting::Language;

class OwnDevicesScreenshots : public varno::test::ScreenshotScene {
 protected:
  // An account with `others` devices besides this desk, on the home page.
  void open(int others) {
    account_ = std::make_unique<test::OwnAccount>(dir_.filePath(QStringLiteral("account-%1").arg(others)));
    account_->signIn(account_->deskSession, QStringLiteral("Somchai's desk"));
    account_->listOtherDevices(QStringLiteral("Somchai's phone"), others);
    unattended_ = std::make_unique<Unattended>(account_->deskSession, unattended_core_);
    engine_.removeImageProvider(snapshot_images);
    engine_.addImageProvider(snapshot_images, new SnapshotImages([this](const QString& id) {
      return account_->devices.snapshotOf(id);
    }));
    show(varno::test::home_scene_qml, QStringLiteral("qrc:/own_devices_screenshots_root.qml"),
         {{"home", QVariant::fromValue(&home_)},
          {"asker", QVariant::fromValue(&asker_)},
          {"language", QVariant::fromValue(&language_)},
          {"appearance", QVariant::fromValue(&appearance_)},
          {"texts", QVariant::fromValue(&texts_)},
          {"remotes", QVariant::fromValue(&remotes_)},
          {"services", QVariant::fromValue(&services_)},
          {"accountScreens", QVariant::fromValue(&account_->screens)},
          {"myDevices", QVariant::fromValue(&account_->cards)},
          {"unattended", QVariant::fromValue(unattended_.get())},
          {"unattendedClipboard", QVariant::fromValue(&clipboard_)}});
  }

  void close() {
    window_.reset();
    unattended_.reset();
    account_.reset();
  }

  static QQuickItem* item(QQuickItem* under, const QString& name) {
    for (QQuickItem* child : under->childItems()) {
      if (child->objectName() == name && child->isVisible()) return child;
      if (QQuickItem* found = item(child, name)) return found;
    }
    return nullptr;
  }

  QQuickItem* stack() { return window_->findChild<QQuickItem*>(QStringLiteral("stack")); }
  QQuickItem* top() { return stack()->property("currentItem").value<QQuickItem*>(); }

  // The other devices' tiles or cards under `under` keep the width of a column of `columns` columns of their
  // grid, side by side from its start and on to the next row when one is full.
  void keepColumns(QQuickItem* under, int (*columns)(double)) {
    int place = 0;
    for (const QString& name : {QStringLiteral("Office laptop"), QStringLiteral("Somchai's phone")}) {
      const QString id = account_->deviceId(name);
      if (id.isEmpty()) continue;
      QQuickItem* cell = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] { return (cell = item(under, "my-device-" + id)) != nullptr; }, 60000))
          << name.toStdString();
      const double width = cell->parentItem()->width();
      const int count = columns(width);
      const double column = (width - (count - 1) * 12) / count;
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::abs(cell->width() - column) < 0.5 &&
               std::abs(cell->mapToItem(cell->parentItem(), QPointF(0, 0)).x() - place % count * (column + 12)) < 0.5;
      })) << name.toStdString() << " " << cell->width() << " wide in a column of " << column;
      ++place;
    }
  }

  varno::test::FakeQuickShareApi api_;
  varno::test::FakeClock clock_;
  HomeModel home_{api_, clock_, QString()};
  varno::test::HeldJoinStarter starter_;
  varno::test::TypedNameIdentity identity_;
  RemoteAsker asker_{starter_, identity_, clock_, QString(), [](RemoteRequest::Entry) {}};
  app::test::FakeUnattendedCore unattended_core_;
  ClipboardOnEntry clipboard_{settings_};
  TextureRegistrar textures_;
  ViewerServices services_{textures_, nullptr, nullptr, 3};
  Remotes remotes_{nullptr, &qtAlarm};
  std::unique_ptr<test::OwnAccount> account_;
  std::unique_ptr<Unattended> unattended_;
};

TEST_F(OwnDevicesScreenshots, AShortRowKeepsTheColumnWidthOnTheHomeAndTheAccountPageInEachLanguage) {
  for (int others : {1, 2}) {
    SCOPED_TRACE(others);
    open(others);
    for (Language language : {Language::En, Language::Th, Language::Lo}) {
      language_.choose(language);
      engine_.retranslate();
      SCOPED_TRACE(texts_.localeName().toStdString());
      for (const auto& [size, shot] : {std::pair{QSize(1120, 720), ""}, std::pair{QSize(1024, 640), "-small"},
                                       std::pair{QSize(360, 720), "-360"}}) {
        resize(size);
        const QString suffix = QStringLiteral("-%1%2").arg(others).arg(QLatin1String(shot));
        if (size.width() >= 720) keepColumns(window_->contentItem(), &homeTileColumns);
        varno::test::finish_animations();
        grab("home-own-devices" + suffix);
        // The tiles or rows of the devices, scrolled into view.
        QObject* home = window_->findChild<QObject*>(QStringLiteral("home"));
        QQuickItem* laptop = item(window_->contentItem(), "my-device-" + account_->deviceId(QStringLiteral("Office laptop")));
        ASSERT_TRUE(home && laptop);
        QMetaObject::invokeMethod(home, "bringIntoView", Q_ARG(QVariant, QVariant::fromValue(laptop)));
        varno::test::finish_animations();
        grab("home-own-devices-shown" + suffix);
        QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("home")), "openAccount");
        ASSERT_TRUE(QTest::qWaitFor([&] { return top() && top()->objectName() == "account" && top()->x() == 0; }));
        QMetaObject::invokeMethod(top(), "pick", Q_ARG(QVariant, QStringLiteral("devices")));
        varno::test::finish_animations();
        keepColumns(top(), &deviceCardColumns);
        grab("account-own-devices" + suffix);
        QQmlExpression(engine_.rootContext(), stack(), QStringLiteral("pop(null)")).evaluate();
        varno::test::finish_animations();
      }
    }
    close();
  }
}

}  // namespace
}  // namespace varno::app
