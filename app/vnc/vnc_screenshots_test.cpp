// The VNC screens and the update banner on a real X server with a window manager, in English, Thai and Lao,
// grabbed into build/screenshots/ to be looked at: the home page with the banner and the starred devices, the
// device list, the add page refusing an internet address, the connect page of a Mac and a running session with
// its connection facts.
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

#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "asker_fakes.h"
#include "common/theme/theme.h"
#include "screenshot_scene.h"
#include "home/home_model.h"
#include "sharing_fakes.h"
#include "update/update_fakes.h"
#include "update/updates.h"
#include "viewer/remotes.h"
#include "viewer/texture_registrar.h"
#include "viewer/viewer_services.h"
#include "vnc/vnc_fakes.h"
#include "vnc/vnc_screens.h"

namespace varno::app {
namespace {

using Language = LanguageSetting::Language;

constexpr char root_qml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import VarNo

ApplicationWindow {
    id: window
    required property HomeModel home
    required property RemoteAsker asker
    required property LanguageSetting language
    required property AppearanceSetting appearance
    required property AppTexts texts
    required property Theme theme
    required property VncScreens vnc
    required property Updates updates
    required property Remotes remotes
    required property ViewerServices services
    visible: true
    font.capitalization: Font.MixedCase
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.colors.accent
    Material.background: theme.colors.page
    Material.foreground: theme.colors.ink
    RemoteWorkspace {
        anchors.fill: parent
        remotes: window.remotes
        services: window.services
        colors: window.theme.colors
        look: window.theme.look
        StackView {
            objectName: "stack"
            anchors.fill: parent
            initialItem: HomePage {
                home: window.home
                asker: window.asker
                language: window.language
                appearance: window.appearance
                texts: window.texts
                theme: window.theme
                version: "1.4.0"
                vnc: window.vnc
                updates: window.updates
                remotes: window.remotes
            }
        }
    }
}
)";

// A feed that always names 1.5.0.
class FixedFeed : public UpdateWeb {
 public:
  FixedFeed() : UpdateWeb(QStringLiteral("https://varno.example/updates.json")) {}
  void readFeed(std::move_only_function<void(FeedRead)> done) override {
    done({.answered = true, .feed = nlohmann::json::parse(test::feed("1.5.0", "https://varno.example/setup", "3"))});
  }
};

class VncScreenshots : public test::ScreenshotScene {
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
    QObject::connect(&vnc_, &VncScreens::opened, &remotes_, &Remotes::addVnc);
    updates_.start();
    show(root_qml, QStringLiteral("qrc:/vnc_screenshots_root.qml"),
         {{"home", QVariant::fromValue(&home_)},
          {"asker", QVariant::fromValue(&asker_)},
          {"language", QVariant::fromValue(&language_)},
          {"appearance", QVariant::fromValue(&appearance_)},
          {"texts", QVariant::fromValue(&texts_)},
          {"vnc", QVariant::fromValue(&vnc_)},
          {"updates", QVariant::fromValue(&updates_)},
          {"remotes", QVariant::fromValue(&remotes_)},
          {"services", QVariant::fromValue(&services_)}});
    resize({1120, 720});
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
    QTest::qWait(400);
  }

  test::FakeQuickShareApi api_;
  test::FakeClock clock_;
  HomeModel home_{api_, clock_, QString()};
  test::HeldJoinStarter starter_;
  test::TypedNameIdentity identity_;
  RemoteAsker asker_{starter_, identity_, nullptr, [](RemoteRequest::Entry) {}};
  test::FakeVncApi vnc_api_;
  test::HandAlarms alarms_;
  VncDeviceStore store_{settings_, vnc_api_};
  VncScreens vnc_{settings_, vnc_api_, VncClocks{.alarms = alarms_.maker()}};
  test::FakeUpdateSystem update_system_;
  FixedFeed feed_;
  Updates updates_{QStringLiteral("1.4.0"), update_system_, feed_, alarms_.maker()};
  TextureRegistrar textures_;
  ViewerServices services_{textures_, nullptr, nullptr, 3};
  Remotes remotes_{nullptr, alarms_.maker()};
};

TEST_F(VncScreenshots, EveryVncScreenAndTheUpdateBannerInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());

    grab("home-vnc-update");
    QMetaObject::invokeMethod(home(), "openVncList");
    grab("vnc-list");
    backHome();

    QMetaObject::invokeMethod(home(), "openVncEditor", Q_ARG(QVariant, QString()));
    vnc_api_.check = api::VncAddressCheck::blockedPublic;
    auto* add = window_->findChild<QObject*>(QStringLiteral("vnc-add"));
    ASSERT_TRUE(add);
    add->property("model").value<VncAddModel*>()->setAddress(QStringLiteral("203.0.113.5"));
    grab("vnc-add");
    backHome();
    vnc_api_.check = api::VncAddressCheck::allowed;

    QMetaObject::invokeMethod(home(), "openVncDevice", Q_ARG(QVariant, QStringLiteral("1")));
    grab("vnc-connect");
    auto* connect = window_->findChild<QObject*>(QStringLiteral("vnc-connect"));
    ASSERT_TRUE(connect);
    auto* model = connect->property("model").value<VncConnectModel*>();
    model->connectDevice();
    grab("vnc-connecting");
    auto connection = std::make_shared<test::FakeVncConnection>();
    connection->waiting = false;
    std::move(vnc_api_.attempts.back().done)(connection);
    vnc_api_.attempts.clear();
    ASSERT_EQ(remotes_.count(), 1);
    QObject* session = item(window_->contentItem(), QStringLiteral("vnc-session"));
    ASSERT_TRUE(session);
    session->property("session").value<VncSessionModel*>()->setShowInfo(true);
    grab("vnc-session");
    session->property("session").value<VncSessionModel*>()->end();
    QTest::qWait(400);
    backHome();
  }
}

}  // namespace
}  // namespace varno::app
