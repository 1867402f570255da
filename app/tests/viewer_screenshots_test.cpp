// The viewer's floating tools, their bar and More panel with the details, the special keys and the file cards
// over a remote picture, on a real X server with a window manager, in English, Thai and Lao: each is grabbed
// into build/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/theme/theme.h"
#include "screenshot_scene.h"
#include "files/testing/file_fakes.h"
#include "files/session_files.h"
#include "viewer/floating_tools.h"
#include "viewer/keyboard_panel.h"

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
    required property FloatingToolsModel model
    required property ViewerToolList tools
    required property SessionFiles files
    required property KeyboardPanel keys
    required property Theme theme
    required property list<string> facts
    width: 1120
    height: 720
    visible: true
    font.capitalization: Font.MixedCase
    Material.theme: Material.Dark
    Material.accent: theme.colors.accent

    Rectangle {
        id: picture
        anchors.fill: parent
        anchors.bottomMargin: strip.visible ? strip.height : 0
        gradient: Gradient {
            GradientStop { position: 0; color: "#3b5b7d" }
            GradientStop { position: 1; color: "#1d2b3a" }
        }
        FilePanel {
            id: filePanel
            objectName: "files"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: 420
            files: window.files
            colors: window.theme.colors
            look: window.theme.look
            dark: true
        }
        FloatingTools {
            objectName: "tools"
            anchors.fill: parent
            model: window.model
            toolList: window.tools
            colors: window.theme.colors
            title: "Somchai"
            clearBelow: filePanel.height > 0 ? filePanel.height + filePanel.anchors.bottomMargin + 8 : 0
            control: 1
            startedAt: window.model.now - 754000
            details: ViewerDetails {
                model: window.model
                colors: window.theme.colors
                originalSize: false
                pictureWidth: 1366
                pictureHeight: 768
                fullScreen: false
                facts: window.facts
            }
        }
    }
    PhoneKeyboardPanel {
        id: strip
        objectName: "keys"
        visible: false
        anchors.bottom: parent.bottom
        width: parent.width
        panel: window.keys
        colors: window.theme.colors
    }
}
)";

class ViewerScreenshots : public test::ScreenshotScene, public RemoteKeyboard {
 protected:
  ViewerScreenshots() : ScreenshotScene(true) {}

  // A session with every tool on offer: control of a Windows own device with files, an update and two tabs.
  static ToolFacts shownFacts() {
    ToolFacts facts;
    facts.control = true;
    facts.sharer_os = QStringLiteral("Windows");
    facts.files_open = true;
    facts.offer_waiting = true;
    facts.own_device = true;
    facts.offered_version = QStringLiteral("2.1.0");
    facts.full_screen = true;
    facts.open_tabs = 2;
    return facts;
  }

  void SetUp() override {
    tools_.set(viewerTools(shownFacts()));
    files_.follow();
  }

  void show() {
    FactsOfSession seen;
    seen.path = api::ConnectionPath::quicRelay;
    seen.picture_width = 1366;
    seen.picture_height = 768;
    seen.frames = 18250;
    seen.kilobytes = 40960;
    seen.control = true;
    seen.clipboard_open = true;
    ScreenshotScene::show(root_qml, QStringLiteral("qrc:/viewer_screenshots_root.qml"),
                          {{"model", QVariant::fromValue(&model_)},
                           {"tools", QVariant::fromValue(&tools_)},
                           {"files", QVariant::fromValue(&files_)},
                           {"keys", QVariant::fromValue(&keys_)},
                           {"facts", sessionFactRows(seen)}});
  }

  QObject* item(const char* name) { return window_->findChild<QObject*>(QString::fromLatin1(name)); }

  void offer(std::vector<api::OfferedFile> files) {
    api::FileUpdate update;
    update.kind = api::FileUpdateKind::offered;
    update.offer_id = ++offer_;
    update.incoming = true;
    update.files = std::move(files);
    ASSERT_TRUE(link_->event(update));
  }

  void sendKeyboard(std::uint32_t, bool) override {}
  void sendText(const QString&) override {}

  FloatingToolsModel model_{settings_, [] { return std::chrono::system_clock::now(); }, qtAlarm};
  ViewerToolList tools_;
  FakeDevice device_;
  FakeLink* link_ = new FakeLink;
  SessionFiles files_{std::unique_ptr<FileLink>(link_), device_};
  KeyboardPanel keys_{*this, false, true, true};
  std::uint32_t offer_ = 0;
};

TEST_F(ViewerScreenshots, ToolsKeysAndFileCardsInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    SCOPED_TRACE(texts_.localeName().toStdString());
    // The tools' texts are made in C++ in the language in force.
    tools_.set(viewerTools(shownFacts()));
    offer({{"Quarterly report (final).pdf", 2'400'000}, {"<b>photo</b>.jpg", 512}, {"notes.txt", 1536}});
    show();
    grab("viewer-circle-offer");

    QQmlProperty::write(item("tools"), "open", true);
    grab("viewer-bar");
    QQmlProperty::write(item("tools"), "moreOpen", true);
    grab("viewer-more");
    QQmlProperty::write(item("tools"), "open", false);

    std::optional<QString> told;
    files_.accept([&](std::optional<QString> text) { told = text; });
    EXPECT_EQ(told, std::nullopt);
    api::FileUpdate progress;
    progress.kind = api::FileUpdateKind::progress;
    progress.offer_id = offer_;
    progress.incoming = true;
    progress.done = 1'000'000;
    ASSERT_TRUE(link_->event(progress));
    PickedLocalFile picked;
    picked.name = QStringLiteral("screenshot.png");
    picked.size = 80'000;
    files_.send({picked}, [](std::optional<QString>) {});
    ASSERT_FALSE(link_->sends.empty());
    link_->sends.front()(++offer_);
    link_->sends.clear();
    grab("files-batches");
    api::FileUpdate declined;
    declined.kind = api::FileUpdateKind::declined;
    declined.offer_id = offer_;
    declined.decline_reason = api::FileDeclineReason::noSpace;
    ASSERT_TRUE(link_->event(declined));
    grab("files-declined");

    QQmlProperty::write(item("keys"), "visible", true);
    keys_.tapModifier(0);
    grab("viewer-keys");
    keys_.closePanel();
    window_.reset();
  }
}

}  // namespace
}  // namespace varno::app
