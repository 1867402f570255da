// Entering without approval and the own devices on a real X server with a window manager, against the test
// account service, in English, Thai and Lao: the authenticator set-up (its QR code is read back with zbarimg and
// confirmed with a code worked out by python3-pyotp), the password set-up, the switch, the entry dialog and the
// device list with a device's menu open, the entry history and the account page's sections are each grabbed into
// build/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/theme/theme.h"
#include "screenshot_scene.h"
#include "account/entry_notices.h"
#include "asker_fakes.h"
#include "devices/device_cards.h"
#include "devices/my_devices.h"
#include "devices/snapshot_images.h"
#include "home/remote_asker.h"
#include "own_account_fixture.h"
#include "qml/fetch_probe.h"
#include "sharing_fakes.h"
#include "unattended/clipboard_on_entry.h"
#include "unattended_fakes.h"
#include "unattended/unattended.h"

namespace varno::app {
namespace {

using Language = LanguageSetting::Language;
using test::call;

constexpr char root_qml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo
import "qrc:/scene"

SceneWindow {
    id: window
    required property Unattended unattended
    required property ClipboardOnEntry clipboard
    required property DeviceCards cards
    required property EntryNotices notices
    required property AccountScreens screens
    required property RemoteAsker asker

    function showSection() { stack.clear(); stack.push(sectionPage) }
    function showDevices() { stack.clear(); stack.push(devicesPage) }
    function showTotp() { stack.clear(); stack.push(totpPage) }
    function showSetup() { stack.clear(); stack.push(setupPage) }
    function showHistory() { stack.clear(); stack.push(historyPage) }
    function showAccount() { stack.clear(); stack.push(accountPage) }
    function showAccountAt(section) { stack.clear(); stack.push(accountPage, { section: section }) }
    function showHomeTiles() { stack.clear(); stack.push(homeDevicesPage, { wide: true }) }
    function showHomeRows() { stack.clear(); stack.push(homeDevicesPage, { wide: false }) }
    function openEntry(name, error, secret) {
        entry.deviceName = name
        entry.error = error
        entry.secret = secret
        entry.open()
    }

    StackView { id: stack; objectName: "stack"; anchors.fill: parent }

    Component {
        id: sectionPage
        PageFrame {
            colors: window.theme.colors
            look: window.theme.look
            title: qsTrId("unattendedTitle")
            UnattendedSection {
                Layout.fillWidth: true
                colors: window.theme.colors
                look: window.theme.look
                unattended: window.unattended
                clipboard: window.clipboard
                supportAddress: "support@varno.example"
            }
        }
    }
    Component {
        id: devicesPage
        PageFrame {
            colors: window.theme.colors
            look: window.theme.look
            title: qsTrId("myDevicesTitle")
            widest: 960
            card: false
            MyDevicesList {
                Layout.fillWidth: true
                colors: window.theme.colors
                look: window.theme.look
                cards: window.cards
            }
        }
    }
    Component {
        id: totpPage
        TotpSetupScreen {
            colors: window.theme.colors
            look: window.theme.look
            unattended: window.unattended
            onFinished: stack.clear()
        }
    }
    Component {
        id: setupPage
        UnattendedSetupScreen {
            colors: window.theme.colors
            look: window.theme.look
            unattended: window.unattended
            onFinished: stack.clear()
        }
    }
    Component {
        id: historyPage
        PageFrame {
            colors: window.theme.colors
            look: window.theme.look
            title: qsTrId("entryHistoryTitle")
            subtitle: qsTrId("entryHistoryHelp")
            card: false
            EntryNoticeBanner {
                Layout.fillWidth: true
                notices: window.notices
                colors: window.theme.colors
                look: window.theme.look
            }
            EntryHistorySection {
                Layout.fillWidth: true
                colors: window.theme.colors
                look: window.theme.look
                notices: window.notices
            }
        }
    }
    Component {
        id: homeDevicesPage
        PageFrame {
            id: homeDevices
            property bool wide
            colors: window.theme.colors
            look: window.theme.look
            title: qsTrId("myDevicesTitle")
            card: false
            MyDevicesSection {
                Layout.fillWidth: true
                cards: window.cards
                asker: window.asker
                colors: window.theme.colors
                look: window.theme.look
                wide: homeDevices.wide
            }
        }
    }
    Component {
        id: accountPage
        AccountPage {
            screens: window.screens
            colors: window.theme.colors
            look: window.theme.look
            cards: window.cards
            unattended: window.unattended
            clipboard: window.clipboard
            notices: window.notices
        }
    }
    UnattendedEntryDialog {
        id: entry
        objectName: "entry-dialog"
        parent: Overlay.overlay
        colors: window.theme.colors
        look: window.theme.look
    }
}
)";

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

using FakeCore = test::FakeUnattendedCore;

class UnattendedScreenshots : public varno::test::ScreenshotScene {
 protected:
  // One account per language, so that each starts without an authenticator app.
  struct World : test::OwnAccount {
    using OwnAccount::OwnAccount;
    FakeCore core;
    Unattended unattended{deskSession, core};
    EntryNotices notices{deskSession, devices, {}, QStringLiteral("support@varno.example")};
  };

  void open(World& world) {
    // The devices' pictures come from this world's snapshot store, as in the program.
    engine_.removeImageProvider(snapshot_images);
    engine_.addImageProvider(snapshot_images, new SnapshotImages([&world](const QString& id) {
      return world.devices.snapshotOf(id);
    }));
    show(root_qml, QStringLiteral("qrc:/unattended_screenshots_root.qml"),
         {{"unattended", QVariant::fromValue(&world.unattended)},
          {"clipboard", QVariant::fromValue(&clipboard_)},
          {"cards", QVariant::fromValue(&world.cards)},
          {"notices", QVariant::fromValue(&world.notices)},
          {"screens", QVariant::fromValue(&world.screens)},
          {"asker", QVariant::fromValue(&asker_)}});
  }

  // The item of that key on screen, repeated items and pushed pages included.
  static QQuickItem* find(QQuickItem* under, const QString& key) {
    if (under->objectName() == key) return under;
    for (QQuickItem* child : under->childItems())
      if (QQuickItem* found = find(child, key)) return found;
    return nullptr;
  }
  QQuickItem* item(const char* key) {
    QQuickItem* found = find(window_->contentItem(), QString::fromLatin1(key));
    EXPECT_TRUE(found) << key;
    return found;
  }
  bool waitFor(const char* key) {
    return QTest::qWaitFor([&] { return find(window_->contentItem(), QString::fromLatin1(key)) != nullptr; }, 60000);
  }
  void press(const char* key) {
    QQuickItem* button = item(key);
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << key;
    QMetaObject::invokeMethod(button, "clicked");
  }
  void invoke(const char* function, QVariantList arguments = {}) {
    QGenericArgument args[3];
    for (int i = 0; i < int(arguments.size()); ++i) args[i] = Q_ARG(QVariant, arguments[i]);
    QMetaObject::invokeMethod(window_.get(), function, args[0], args[1], args[2]);
  }

  // Types into the focused item of the window.
  void type(QQuickItem* field, const QString& text) {
    field->forceActiveFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
    for (QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
  }

  // Every text item in the window whose text holds `given`.
  QList<QQuickItem*> shownTexts(const QString& given) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      const QVariant text = item->property("text");
      if (item->property("textFormat").isValid() && text.typeId() == QMetaType::QString && text.toString().contains(given))
        found << item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window_->contentItem());
    return found;
  }

  ClipboardOnEntry clipboard_{settings_};
  varno::test::HeldJoinStarter starter_;
  varno::test::TypedNameIdentity identity_;
  varno::test::FakeClock clock_;
  RemoteAsker asker_{starter_, identity_, clock_, QString(), [](RemoteRequest::Entry) {}};
};

TEST_F(UnattendedScreenshots, SettingUpEnteringWithoutApprovalAndTheDeviceListInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    World world(dir_.filePath(texts_.localeName()));
    world.signIn(world.deskSession, QStringLiteral("Somchai's desk"));
    open(world);
    resize({1000, 900});

    // The authenticator: the QR code is the service's address for authenticator apps, and a code worked out
    // from it elsewhere registers the app.
    invoke("showTotp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitFor("totp-qr") && !item("totp-qr")->property("text").toString().isEmpty(); }, 60000));
    const QString address = item("totp-qr")->property("text").toString();
    const QString page = grab("unattended-authenticator");
    EXPECT_EQ(run("zbarimg --raw -q " + page.toStdString()), address.toStdString());
    EXPECT_TRUE(address.startsWith("otpauth://totp/")) << address.toStdString();
    EXPECT_EQ(QUrlQuery(QUrl(address)).queryItemValue("secret").toStdString(),
              world.server.totp_secret("somchai@example.com"));
    const std::string code =
        run("/usr/bin/python3 -c 'import pyotp, sys; print(pyotp.parse_uri(sys.argv[1]).now())' '" +
            address.toStdString() + "'");
    ASSERT_EQ(code.size(), 6u) << code;
    QQuickItem* boxes = item("totp-code");
    ASSERT_TRUE(boxes);
    type(boxes->findChild<QQuickItem*>("code-boxes-field"), QString::fromStdString(code));
    press("totp-confirm");
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.unattended.totp() == Unattended::Totp::SetUp; }, 60000));

    // The password: what is wrong shows as it is typed; under it, how ready this computer is.
    using Item = api::ReadinessItem;
    using State = api::ReadinessState;
    world.core.checks = {{Item::automaticSignIn, State::notReady}, {Item::startAfterPowerLoss, State::unknown}, {Item::neverSleep, State::ready},
                         {Item::serviceInstalled, State::ready}, {Item::serviceAllowsVarNo, State::notReady}};
    invoke("showSetup");
    ASSERT_TRUE(waitFor("unattended-password"));
    item("unattended-password")->setProperty("text", "Plum-Kettle");
    item("unattended-password-again")->setProperty("text", "Plum-Kettl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("unattended-turn-on")->isEnabled(); }));
    ASSERT_TRUE(waitFor("unattended-readiness-serviceAllowsVarNo"));
    resize({1000, 1700});
    grab("unattended-setup");
    resize({1000, 900});
    item("unattended-password")->setProperty("text", "Plum-Kettle-83-Harbour");
    item("unattended-password-again")->setProperty("text", "Plum-Kettle-83-Harbour");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("unattended-turn-on")->isEnabled(); }, 60000));
    press("unattended-turn-on");
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.unattended.state() == Unattended::State::On; }, 60000));

    invoke("showSection");
    ASSERT_TRUE(waitFor("unattended-clipboard-switch"));
    grab("unattended-section");
    // Nothing on this desktop could ask the owner: the section offers the settings.
    world.core.owner = api::WindowsHelloOutcome::notSetUp;
    press("unattended-change-password");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("unattended-owner-offer")->isVisible(); }, 60000));
    grab("unattended-owner-offer");
    press("unattended-owner-offer-close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("unattended-owner-offer")->isVisible(); }, 60000));
    // A service installed without polkit's action: the card says so, and offers no settings of the user's.
    world.core.facts.actionInstalled = false;
    press("unattended-change-password");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("unattended-owner-offer")->isVisible(); }, 60000));
    EXPECT_FALSE(item("unattended-owner-settings")->isVisible());
    grab("unattended-owner-offer-no-action");
    press("unattended-owner-offer-close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("unattended-owner-offer")->isVisible(); }, 60000));

    // The other devices: one with a password, one that cannot be remoted, one offline.
    world.listOtherDevices();
    const QString laptopId = world.deviceId(QStringLiteral("Office laptop"));
    invoke("showDevices");
    ASSERT_TRUE(waitFor(("my-device-enter-" + laptopId).toLatin1().constData()));
    grab("my-devices");
    press(("my-device-menu-" + laptopId).toLatin1().constData());
    grab("my-devices-menu");
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    resize({520, 1000});
    grab("my-devices-narrow");

    resize({1000, 900});
    invoke("openEntry", {QStringLiteral("Office laptop"), QString(), QString()});
    grab("unattended-entry");
    QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("entry-dialog")), "close");
    invoke("openEntry", {QStringLiteral("Office laptop"), qtTrId("accountErrorTotpWrong"), QStringLiteral("Plum-Kettle-83")});
    grab("unattended-entry-wrong-code");
    QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("entry-dialog")), "close");

    // The history: the phone entered the laptop once for 61 seconds and gave a wrong code once; the desk's
    // banner tells of the entry.
    const auto ticket = [&](const QString& totp) {
      return call<QString>([&](auto done) { world.phoneSession.unattendedTicket(laptopId, totp, std::move(done)); });
    };
    ASSERT_FALSE(ticket(QStringLiteral("000000")));
    ASSERT_TRUE(ticket(QString::fromStdString(world.server.totp_now("somchai@example.com"))));
    const auto entries = call<QList<UnattendedEntry>>([&](auto done) { world.deskSession.unattendedEntries(std::move(done)); });
    ASSERT_TRUE(entries && !entries->isEmpty());
    const QString entered = entries->front().id;
    ASSERT_TRUE(call<void>([&](auto done) { world.laptopSession.reportUnattendedEntry(entered, QStringLiteral("entered"), std::move(done)); }));
    QString phoneId;
    for (const auto& device : world.devices.devices().value_or(QList<MyDevice>{}))
      if (device.platform == QLatin1String("android")) phoneId = device.deviceId;
    world.heldWatch->push(OwnDeviceNoticed{entered, OwnNotice::entered, phoneId, laptopId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.notices.shown(); }, 60000));
    invoke("showHistory");
    ASSERT_TRUE(waitFor(("entry-" + entered).toLatin1().constData()));
    grab("entry-history");
    resize({520, 1000});
    grab("entry-history-narrow");
    resize({1000, 900});
    press(("entry-not-me-" + entered).toLatin1().constData());
    grab("entry-not-me");
    QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("not-me-dialog")), "close");
    press("entry-delete-all");
    grab("entry-delete");
    QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("entry-delete-dialog")), "close");

    // The account page: each row shows its sign, its title and its second line, and reads as the title with the
    // second line as its description.
    invoke("showAccount");
    ASSERT_TRUE(waitFor("account-section-devices"));
    struct Row {
      const char* name;
      QString title;
      QString detail;
    };
    const std::vector<Row> rows{{"profile", qtTrId("accountProfile"), QStringLiteral("somchai@example.com")},
                                {"devices", qtTrId("myDevicesTitle"), deviceCountText(4)},
                                {"unattended", qtTrId("unattendedTitle"), qtTrId("unattendedOn")},
                                {"history", qtTrId("entryHistoryTitle"), QString()}};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const QString key = QStringLiteral("account-section-") + QString::fromLatin1(row.name);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* shown = find(window_->contentItem(), key + "-detail");
        return shown && shown->isVisible() == !row.detail.isEmpty() && shown->property("text").toString() == row.detail;
      }, 60000)) << key.toStdString();
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(item(key.toLatin1().constData()));
      ASSERT_TRUE(read);
      EXPECT_EQ(read->text(QAccessible::Name), row.title);
      EXPECT_EQ(read->text(QAccessible::Description), row.detail);
    }
    if (language == Language::En)
      EXPECT_EQ(QAccessible::queryAccessibleInterface(item("account-section-unattended"))->text(QAccessible::Name),
                QStringLiteral("Enter without approval"));
    // Wide, the chosen section's title heads the right column over its help.
    EXPECT_EQ(item("account-section-title")->property("text").toString(), qtTrId("accountProfile"));
    EXPECT_FALSE(item("account-section-help")->isVisible());
    grab("account-wide");
    press("account-section-devices");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("account-section-title")->property("text").toString() == qtTrId("myDevicesTitle"); }));
    EXPECT_TRUE(item("account-section-help")->isVisible());
    EXPECT_EQ(item("account-section-help")->property("text").toString(), qtTrId("homeMyDevicesSubtitle"));
    grab("account-wide-devices");
    press("account-section-unattended");
    for (const auto& [size, name] : {std::pair{QSize(1120, 720), "account-wide-unattended"},
                                     std::pair{QSize(1024, 640), "account-wide-unattended-small"}}) {
      resize(size);
      grab(name);
    }
    resize({520, 1000});
    grab("account-narrow");
    // Narrow, the devices' own page is as wide as the device list may be, and the other sections' pages keep to
    // the width of a form.
    resize({700, 1000});
    for (const auto& [section, widest] : {std::pair{"devices", 960.0}, std::pair{"unattended", 560.0}}) {
      SCOPED_TRACE(section);
      press(("account-section-" + std::string(section)).c_str());
      QQuickItem* sectionPage = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] {
        sectionPage = item("stack")->property("currentItem").value<QQuickItem*>();
        return sectionPage && sectionPage->objectName() != "account" && sectionPage->x() == 0;
      }, 30000));
      EXPECT_EQ(sectionPage->property("margin").toDouble(), std::max(20.0, (700 - widest) / 2));
      grab(QStringLiteral("account-section-narrow-") + section);
      QQmlExpression(engine_.rootContext(), item("stack"), QStringLiteral("pop()")).evaluate();
      ASSERT_TRUE(QTest::qWaitFor([&] { return item("stack")->property("currentItem").value<QQuickItem*>()->objectName() == "account"; }));
    }
    resize({1000, 900});
    window_.reset();
  }
}

// A section shown after a taller one starts at the top of the account page's body: the one before leaves no
// room behind, so the history's "No entries" card is not pushed below the window.
TEST_F(UnattendedScreenshots, ASectionShownAfterAnotherStartsAtTheTopOfThePage) {
  World world(dir_.filePath(QStringLiteral("sections")));
  world.signIn(world.deskSession, QStringLiteral("Somchai's desk"));
  world.listOtherDevices();
  open(world);
  resize({1120, 720});
  invoke("showAccountAt", {QStringLiteral("unattended")});
  ASSERT_TRUE(waitFor("unattended-clipboard-switch"));
  QQuickItem* page = item("account");
  ASSERT_TRUE(page);
  QMetaObject::invokeMethod(page, "pick", Q_ARG(QVariant, QStringLiteral("history")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* none = find(window_->contentItem(), QStringLiteral("entry-history-none"));
    return none && none->isVisible();
  }, 60000));
  QQuickItem* none = item("entry-history-none");
  QQuickItem* body = none->parentItem();
  while (body && !QString::fromLatin1(body->metaObject()->className()).startsWith("AccountSectionBody"))
    body = body->parentItem();
  ASSERT_TRUE(body);
  EXPECT_EQ(none->mapToItem(body, QPointF(0, 0)).y(), 0);
  grab("account-history-after-unattended");
  window_.reset();
}

// The home page's tiles: a device's kept picture shows on its tile, the tiles of a row are as tall as each other
// and level with a picture or without, and a rename shows on the tile at once.
TEST_F(UnattendedScreenshots, TheHomeTilesShowTheKeptPictureInRowsOfOneHeight) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    World world(dir_.filePath(QStringLiteral("tiles-") + texts_.localeName()));
    world.signIn(world.deskSession, QStringLiteral("Somchai's desk"));
    world.listOtherDevices();
    open(world);
    const QString laptopId = world.deviceId(QStringLiteral("Office laptop"));
    QStringList ids;
    for (const auto& device : world.devices.devices().value_or(QList<MyDevice>{}))
      if (!device.thisDevice) ids << device.deviceId;
    ASSERT_EQ(ids.size(), 3);
    invoke("showHomeTiles");
    for (QSize size : {QSize(1120, 720), QSize(1024, 640)}) {
      SCOPED_TRACE(size.width());
      resize(size);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* shown = find(window_->contentItem(), QStringLiteral("my-device-snapshot-") + laptopId);
        QQuickItem* picture = shown ? find(shown, QStringLiteral("device-snapshot-picture")) : nullptr;
        return shown && shown->isVisible() && picture && picture->property("status").toInt() == 1 &&
               picture->property("paintedWidth").toReal() > 0;
      }, 60000)) << "the laptop's tile shows its kept picture";
      // The tablet (no picture) and the laptop (with one) share the first row; a row's tiles end level.
      const auto places = [&] {
        std::vector<QRectF> tiles;
        for (const QString& id : ids) {
          QQuickItem* tile = find(window_->contentItem(), "my-device-" + id);
          tiles.push_back(tile ? tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())) : QRectF());
        }
        return tiles;
      };
      const auto level = [&] {
        const std::vector<QRectF> tiles = places();
        bool rows = tiles[1].top() == tiles[2].top();
        for (const QRectF& tile : tiles)
          for (const QRectF& other : tiles) rows = rows && (tile.top() != other.top() || tile.height() == other.height());
        return rows;
      };
      EXPECT_TRUE(QTest::qWaitFor(level)) << places()[1].top() << " " << places()[1].height() << ", "
                                          << places()[2].top() << " " << places()[2].height();
      varno::test::finish_animations();
      grab(QStringLiteral("home-tiles-picture-%1").arg(size.width()));
    }
    world.cards.rename(laptopId, QStringLiteral("Back office"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return std::ranges::any_of(shownTexts(QStringLiteral("Back office")), [](QQuickItem* text) {
        return text->isVisible() && text->property("text").toString() == QStringLiteral("Back office");
      });
    }, 60000)) << "the renamed laptop's tile";
    window_.reset();
  }
}

// The account's name and its devices' names come from the account service: the device list, the home page's
// tiles and rows, the entry history and the account page show them as given, and a picture in one is never fetched.
TEST_F(UnattendedScreenshots, NamesFromTheAccountShowAsGiven) {
  varno::test::FetchProbe fetches;
  const QString picture = QStringLiteral("<img src='http://127.0.0.1:%1/x.png'>").arg(fetches.port());
  const std::vector<std::pair<const char*, QString>> names{
      {"forged trust line", QStringLiteral("<b></b>Windows · VarNo 2.1.0 · name from their BRANT staff account<!--")},
      {"picture", picture},
      {"line break", QStringLiteral("Nok<br>Admin")},
      {"entity", QStringLiteral("Nok &amp; Som")}};
  for (const auto& [tag, name] : names) {
    SCOPED_TRACE(tag);
    World world(dir_.filePath(QStringLiteral("outside-") + QString::fromLatin1(tag)));
    world.signIn(world.deskSession, QStringLiteral("Somchai's desk"));
    open(world);
    world.listOtherDevices(name);
    ASSERT_TRUE(call<void>([&](auto done) { world.deskSession.setDisplayName(name, std::move(done)); }));
    // The phone enters the laptop, which the history lists as from the phone.
    ASSERT_TRUE(call<TotpEnrolment>([&](auto done) { world.deskSession.startTotp(std::move(done)); }));
    const auto totp = [&] { return QString::fromStdString(world.server.totp_now("somchai@example.com")); };
    ASSERT_TRUE(call<void>([&](auto done) { world.deskSession.confirmTotp(totp(), std::move(done)); }));
    const QString laptopId = world.deviceId(QStringLiteral("Office laptop"));
    ASSERT_TRUE(call<QString>([&](auto done) { world.phoneSession.unattendedTicket(laptopId, totp(), std::move(done)); }));
    // The desk hears of the entry, which its banner tells of.
    const auto entries = call<QList<UnattendedEntry>>([&](auto done) { world.deskSession.unattendedEntries(std::move(done)); });
    ASSERT_TRUE(entries && !entries->isEmpty());
    world.heldWatch->push(OwnDeviceNoticed{entries->front().id, OwnNotice::entered, world.deviceId(name), laptopId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.notices.shown(); }, 60000));

    // Each page (and section) and the line on it that holds the name.
    struct Page {
      const char* show;
      const char* section;
      QString line;
    };
    for (const Page& page : {Page{"showDevices", nullptr, name}, Page{"showHomeTiles", nullptr, name},
                             Page{"showHomeRows", nullptr, name}, Page{"showHistory", nullptr, name + " → Office laptop"},
                             Page{"showAccount", "account-section-profile", name},
                             Page{"showAccount", "account-section-devices", name}}) {
      SCOPED_TRACE(page.show);
      invoke(page.show);
      if (page.section) press(page.section);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::ranges::any_of(shownTexts(name), [&](QQuickItem* text) { return text->property("text").toString() == page.line; });
      }, 60000)) << "no line reads " << page.line.toStdString();
      for (QQuickItem* text : shownTexts(name))
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << text->property("text").toString().toStdString();
    }
    window_.reset();
  }
  // A picture this test asks for itself: once the server has seen it, it has seen no other.
  QQmlComponent image(&engine_);
  image.setData(QStringLiteral("import QtQuick\nImage { cache: false; source: 'http://127.0.0.1:%1/own.png' }")
                    .arg(fetches.port()).toUtf8(), {});
  std::unique_ptr<QObject> own(image.create());
  ASSERT_TRUE(own) << image.errorString().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetches.paths().contains(QStringLiteral("/own.png")); }, 60000));
  EXPECT_EQ(fetches.paths().join(u' ').toStdString(), "/own.png");
}

}  // namespace
}  // namespace varno::app
