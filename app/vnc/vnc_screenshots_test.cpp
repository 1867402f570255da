// The home page's sections, the VNC screens and the update banner on a real X server with a window manager, in
// English, Thai and Lao, grabbed into build/screenshots/ to be looked at: the signed-in home page with the banner,
// the own devices and the starred VNC devices (wide and narrow), the device list, the add page refusing an
// internet address and with the other kind of device in focus, the connect page of a Mac, and a running session with its floating tools open, its
// connection facts and its special keys.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "asker_fakes.h"
#include "common/theme/theme.h"
#include "devices/snapshot_images.h"
#include "fit_check.h"
#include "home_scene_root.h"
#include "screenshot_scene.h"
#include "home/home_model.h"
#include "own_account_fixture.h"
#include "sharing_fakes.h"
#include "unattended/clipboard_on_entry.h"
#include "unattended/unattended.h"
#include "unattended_fakes.h"
#include "update/testing/update_fakes.h"
#include "update/updates.h"
#include "viewer/remotes.h"
#include "viewer/texture_registrar.h"
#include "viewer/viewer_services.h"
#include "vnc/testing/vnc_fakes.h"
#include "vnc/vnc_screens.h"
#include "vnc/vnc_tools.h"

namespace varno::app {
namespace {

using Language = LanguageSetting::Language;

// A feed that always names 1.5.0.
class FixedFeed : public UpdateWeb {
 public:
  FixedFeed() : UpdateWeb(QStringLiteral("https://varno.example/updates.json")) {}
  void readFeed(std::move_only_function<void(FeedRead)> done) override {
    done({.answered = true, .feed = nlohmann::json::parse(varno::test::feed("1.5.0", "https://varno.example/setup", "3"))});
  }
};

class VncScreenshots : public varno::test::ScreenshotScene {
 protected:
  void SetUp() override {
    for (const VncDevice& device : {
             VncDevice{.id = "1", .name = "Design Mac", .address = "192.168.1.20", .port = 5900, .isMac = true,
                       .username = "nok", .lastUsed = QDateTime::currentDateTime().addDays(-1), .starred = true},
             VncDevice{.id = "2", .name = "Build server", .address = "10.0.4.12", .port = 5901, .isMac = false,
                       .username = {}, .lastUsed = std::nullopt, .starred = false},
             VncDevice{.id = "3", .name = "Front desk", .address = "100.101.7.3", .port = 5900, .isMac = false,
                       .username = {}, .lastUsed = QDateTime::currentDateTime().addDays(-9), .starred = true}})
      store_.saveDevice(device);
    vnc_.reload();
    account_.signIn(account_.deskSession, QStringLiteral("Somchai's desk"));
    account_.listOtherDevices();
    services_.setFloatingTools(&floating_);
    QObject::connect(&vnc_, &VncScreens::opened, &remotes_, &Remotes::addVnc);
    updates_.start();
    // The own devices' pictures come from the account's snapshot store, as in the program.
    engine_.addImageProvider(snapshot_images, new SnapshotImages([this](const QString& id) {
      return account_.devices.snapshotOf(id);
    }));
    show(varno::test::home_scene_qml, QStringLiteral("qrc:/vnc_screenshots_root.qml"),
         {{"home", QVariant::fromValue(&home_)},
          {"asker", QVariant::fromValue(&asker_)},
          {"language", QVariant::fromValue(&language_)},
          {"appearance", QVariant::fromValue(&appearance_)},
          {"texts", QVariant::fromValue(&texts_)},
          {"vnc", QVariant::fromValue(&vnc_)},
          {"updates", QVariant::fromValue(&updates_)},
          {"remotes", QVariant::fromValue(&remotes_)},
          {"services", QVariant::fromValue(&services_)},
          {"accountScreens", QVariant::fromValue(&account_.screens)},
          {"myDevices", QVariant::fromValue(&account_.cards)},
          {"unattended", QVariant::fromValue(&unattended_)},
          {"unattendedClipboard", QVariant::fromValue(&clipboard_)}});
    resize({1120, 720});
  }

  // A session that closed is deleted later, and its alarms are this scene's: it goes before they do.
  void TearDown() override {
    ScreenshotScene::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The tabs' screens hang in the item tree only, not among the window's children.
  static QQuickItem* item(QQuickItem* under, const QString& name) {
    for (QQuickItem* child : under->childItems()) {
      if (child->objectName() == name) return child;
      if (QQuickItem* found = item(child, name)) return found;
    }
    return nullptr;
  }

  QObject* home() { return window_->findChild<QObject*>(QStringLiteral("home")); }
  QQuickItem* stack() { return window_->findChild<QQuickItem*>(QStringLiteral("stack")); }
  void backHome() {
    QQmlExpression(engine_.rootContext(), stack(), QStringLiteral("pop(null)")).evaluate();
    varno::test::finish_animations();
  }

  varno::test::FakeQuickShareApi api_;
  varno::test::FakeClock clock_;
  HomeModel home_{api_, clock_, QString()};
  varno::test::HeldJoinStarter starter_;
  varno::test::TypedNameIdentity identity_;
  RemoteAsker asker_{starter_, identity_, clock_, QString(), [](RemoteRequest::Entry) {}};
  varno::test::FakeVncApi vnc_api_;
  varno::test::HandAlarms alarms_;
  VncDeviceStore store_{settings_, vnc_api_};
  VncScreens vnc_{settings_, vnc_api_, VncClocks{.alarms = alarms_.maker()}};
  varno::test::FakeUpdateSystem update_system_;
  FixedFeed feed_;
  Updates updates_{QStringLiteral("1.4.0"), update_system_, feed_, alarms_.maker()};
  app::test::OwnAccount account_{dir_.path()};
  app::test::FakeUnattendedCore unattended_core_;
  Unattended unattended_{account_.deskSession, unattended_core_};
  ClipboardOnEntry clipboard_{settings_};
  TextureRegistrar textures_;
  ViewerServices services_{textures_, nullptr, nullptr, 3};
  FloatingToolsModel floating_{settings_, [] { return std::chrono::system_clock::now(); }, alarms_.maker()};
  Remotes remotes_{nullptr, alarms_.maker()};
};

TEST_F(VncScreenshots, EveryVncScreenAndTheUpdateBannerInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());

    grab("home-vnc-update");
    // Tall enough for the lower sections below the cards.
    resize({1120, 1340});
    grab("home-sections-wide");
    resize({600, 1480});
    grab("home-sections-narrow");
    resize({1120, 720});
    QMetaObject::invokeMethod(home(), "openVncList");
    // The help follows the cards one spacing below, with no band between, on the default window and on a small
    // screen alike.
    for (const auto& [size, name] : {std::pair{QSize(1120, 720), "vnc-list"}, std::pair{QSize(1024, 640), "vnc-list-small"}}) {
      resize(size);
      grab(name);
      QQuickItem* list = item(window_->contentItem(), QStringLiteral("vnc-list"));
      ASSERT_TRUE(list);
      QQuickItem* addCard = item(list, QStringLiteral("vnc-add"));
      QQuickItem* help = item(list, QStringLiteral("vnc-list-help"));
      ASSERT_TRUE(addCard && help);
      EXPECT_EQ(help->mapToItem(list, QPointF(0, 0)).y() - addCard->mapToItem(list, QPointF(0, addCard->height())).y(),
                16) << name;
    }
    resize({1120, 720});
    backHome();

    // Whatever the note under the address says, Save stays whole in the window at both sizes, and the cards hold
    // what they show.
    QMetaObject::invokeMethod(home(), "openVncEditor", Q_ARG(QVariant, QString()));
    auto* add = window_->findChild<QObject*>(QStringLiteral("vnc-add"));
    ASSERT_TRUE(add);
    for (const auto& [check, address, shot] :
         {std::tuple{api::VncAddressCheck::allowed, "192.168.1.20", "vnc-add-lan"},
          std::tuple{api::VncAddressCheck::blockedPublic, "203.0.113.5", "vnc-add"}}) {
      vnc_api_.check = check;
      add->property("model").value<VncAddModel*>()->setAddress(QString::fromLatin1(address));
      for (const auto& [size, suffix] : {std::pair{QSize(1120, 720), ""}, std::pair{QSize(1024, 640), "-small"}}) {
        SCOPED_TRACE(std::string(shot) + suffix);
        resize(size);
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = varno::test::misfits(*window_, {"vnc-add-save"})).isEmpty(); }))
            << found.join(u'\n').toStdString();
        grab(QString::fromLatin1(shot) + suffix);
      }
    }
    // The other kind of device, reached by the keyboard, comes into view above Save with its focus ring.
    resize({1120, 720});
    QQuickItem* other = item(window_->contentItem(), QStringLiteral("vnc-kind-other"));
    ASSERT_TRUE(other);
    other->forceActiveFocus(Qt::TabFocusReason);
    grab("vnc-add-kind-focused");
    backHome();
    vnc_api_.check = api::VncAddressCheck::allowed;

    QMetaObject::invokeMethod(home(), "openVncDevice", Q_ARG(QVariant, QStringLiteral("1")));
    grab("vnc-connect");
    auto* connect = window_->findChild<QObject*>(QStringLiteral("vnc-connect"));
    ASSERT_TRUE(connect);
    auto* model = connect->property("model").value<VncConnectModel*>();
    model->connectDevice();
    grab("vnc-connecting");
    auto connection = std::make_shared<varno::test::FakeVncConnection>();
    connection->waiting = false;
    std::move(vnc_api_.attempts.back().done)(connection);
    vnc_api_.attempts.clear();
    ASSERT_EQ(remotes_.count(), 1);
    QQuickItem* session = item(window_->contentItem(), QStringLiteral("vnc-session"));
    ASSERT_TRUE(session);
    auto* running = session->property("session").value<VncSessionModel*>();
    running->setShowInfo(true);
    grab("vnc-session");
    QQuickItem* circle = item(session, QStringLiteral("viewer-circle"));
    ASSERT_TRUE(circle);
    running->setShowInfo(false);
    QMetaObject::invokeMethod(circle, "clicked");
    grab("vnc-session-tools");
    QMetaObject::invokeMethod(circle, "clicked");
    running->use(vnc_tool_keys::keys);
    grab("vnc-session-keys");
    running->end();
    varno::test::finish_animations();
    backHome();
  }
}

// Signed in, the wide share card ends with a divider and the switch that lets the account's other devices in by
// themselves; turning it on checks the owner and opens the set-up over the home page. Signed out, the card has
// neither.
TEST_F(VncScreenshots, TheSignedInShareCardOffersToLetMyDevicesIn) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    QQuickItem* toggle = item(window_->contentItem(), QStringLiteral("unattended-switch-compact"));
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isVisible(); }));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_TRUE(toggle->isEnabled());
    grab("home-unattended-switch");
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("home-unattended-switch-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    resize({1024, 640});
    grab("home-unattended-switch-small");
    resize({1120, 720});

    const QPointF middle = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, middle.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* top = stack()->property("currentItem").value<QQuickItem*>();
      return top && top->property("title").toString() == qtTrId("setPasswordTitle");
    }));
    // The set-up comes in the page's own look, light and dark, not in the accent card's.
    varno::test::finish_animations();
    grab("home-unattended-setup");
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("home-unattended-setup-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    // The window narrows under the set-up: Back stays in the title row, where it was.
    QQuickItem* page = stack()->property("currentItem").value<QQuickItem*>();
    auto* back = item(page, QStringLiteral("page-back"));
    auto* title = item(page, QStringLiteral("page-title"));
    ASSERT_TRUE(back && title);
    for (const auto& [size, shot] : {std::pair{QSize(1024, 640), "home-unattended-setup-small"},
                                     std::pair{QSize(700, 720), "home-unattended-setup-narrowed"},
                                     std::pair{QSize(360, 720), "home-unattended-setup-narrowed-360"}}) {
      resize(size);
      varno::test::finish_animations();
      EXPECT_EQ(varno::test::back_beside_title(*back, *title).toStdString(), "") << size.width();
      grab(QString::fromLatin1(shot));
    }
    resize({1120, 720});
    backHome();
    // The narrow home had no share card and so no switch: the wide one brings a new one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return (toggle = item(window_->contentItem(), QStringLiteral("unattended-switch-compact"))) != nullptr;
    }));
    EXPECT_FALSE(toggle->property("checked").toBool()) << "the set-up left without turning it on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->isEnabled(); })) << "free again once the set-up has gone";
  }

  test::await<bool>([&](auto done) { account_.deskSession.signOut([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return item(window_->contentItem(), QStringLiteral("unattended-switch-compact")) == nullptr;
  }));
}

// The signed-in home with its own devices at the default size, on a small screen and in windows down to the
// smallest: every card holds what it shows and nothing reaches past the window's sides. The wide account page
// beside it shows no scroll bar it does not need.
TEST_F(VncScreenshots, TheSignedInHomeFitsEveryWindowDownToTheSmallest) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    for (const auto& [size, name] : {std::pair{QSize(1120, 720), "home-signed-in"},
                                     std::pair{QSize(1024, 640), "home-signed-in-small"},
                                     std::pair{QSize(480, 720), "home-signed-in-480"},
                                     std::pair{QSize(360, 640), "home-signed-in-360"},
                                     std::pair{QSize(320, 640), "home-signed-in-320"}}) {
      resize(size);
      QStringList found;
      EXPECT_TRUE(QTest::qWaitFor([&] { return (found = varno::test::misfits(*window_, {"home-account"})).isEmpty(); }))
          << size.width() << ": " << found.join(u'\n').toStdString();
      grab(QString::fromLatin1(name));
    }
    for (const auto& [size, name] : {std::pair{QSize(1120, 720), "account-wide"},
                                     std::pair{QSize(1024, 640), "account-wide-small"}}) {
      resize(size);
      QMetaObject::invokeMethod(home(), "openAccount");
      varno::test::finish_animations();
      grab(QString::fromLatin1(name));
      backHome();
    }
  }
  resize({1120, 720});
}

// Nothing on this computer could ask the owner: the note under the switch says what is missing in the language in
// force, also after a change of language, wraps inside the share card and is scrolled whole into the window at
// both sizes.
TEST_F(VncScreenshots, TheNoteUnderTheSwitchFollowsTheLanguageInsideTheCard) {
  unattended_core_.owner = api::WindowsHelloOutcome::notSetUp;
  unattended_core_.facts = {.serviceInstalled = false, .actionInstalled = false, .polkitOnBus = true};
  QQuickItem* toggle = item(window_->contentItem(), QStringLiteral("unattended-switch-compact"));
  ASSERT_TRUE(toggle);
  ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isVisible(); }));
  const QPointF middle = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
  QTest::mouseClick(window_.get(), Qt::LeftButton, {}, middle.toPoint());
  QQuickItem* offer = item(window_->contentItem(), QStringLiteral("unattended-owner-offer"));
  ASSERT_TRUE(offer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return offer->isVisible(); }));
  const auto shown = [&] {
    QStringList texts;
    for (QQuickItem* text : offer->findChildren<QQuickItem*>())
      if (text->isVisible() && text->property("textFormat").isValid()) texts << text->property("text").toString();
    return texts;
  };
  for (Language language : {Language::Th, Language::Lo, Language::En}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().contains(qtTrId("ownerCheckNoService")); }))
        << shown().join(u'|').toStdString();
    for (const auto& [size, suffix] : {std::pair{QSize(1120, 720), ""}, std::pair{QSize(1024, 640), "-small"}}) {
      resize(size);
      QStringList found;
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return (found = varno::test::misfits(*window_, {"unattended-owner-offer"})).isEmpty();
      })) << size.width() << ": " << found.join(u'\n').toStdString();
      grab(QStringLiteral("home-unattended-no-service") + suffix);
    }
  }
  resize({1120, 720});
}

}  // namespace
}  // namespace varno::app
