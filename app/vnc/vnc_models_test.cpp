// The add, connect and session models of the VNC screens against a core the test answers by hand.
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/texts/language_news.h"
#include "qt_test_app.h"
#include "viewer/remotes.h"
#include "vnc/testing/vnc_fakes.h"
#include "vnc/vnc_screens.h"
#include "vnc/vnc_texts.h"
#include "vnc/vnc_tools.h"

namespace varno::app {
namespace {

using test::FakeVncConnection;

class VncModelsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }

  VncClocks clocks() {
    return {.now = [this] { return wall_; }, .steady = [this] { return steady_; }, .alarms = alarms_.maker()};
  }
  VncDevice saved(const char* id, bool mac) {
    VncDevice device{.id = id, .name = "Office", .address = "192.168.1.20", .port = 5900, .isMac = mac,
                     .username = {}, .lastUsed = std::nullopt, .starred = false};
    store_.saveDevice(device);
    return device;
  }
  std::unique_ptr<VncSessionModel> session(std::shared_ptr<FakeVncConnection> connection, bool mac = false) {
    VncTab tab{.device = saved("7", mac), .connection = connection, .username = std::nullopt};
    return std::make_unique<VncSessionModel>(std::move(tab), alarms_.maker(), [this] { return steady_; },
                                             QDateTime::currentDateTime());
  }

  QTemporaryDir dir_;
  QSettings settings_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  test::FakeVncApi api_;
  test::HandAlarms alarms_;
  VncDeviceStore store_{settings_, api_};
  std::chrono::system_clock::time_point wall_ = std::chrono::system_clock::from_time_t(1783641600);  // 2026-07-10
  std::chrono::steady_clock::time_point steady_{};
};

TEST_F(VncModelsTest, TheListsTellTheirViewsToReadTheSummaryAndLastUseAgainWhenTheLanguageChanges) {
  store_.saveDevice(saved("7", true).copyWith(std::nullopt, std::nullopt, true));
  for (bool starred_only : {false, true}) {
    VncDeviceList list(store_, starred_only, [] { return QDateTime::currentDateTime(); });
    ASSERT_EQ(list.count(), 1);
    QSignalSpy told(&list, &QAbstractItemModel::dataChanged);
    emit LanguageNews::instance().changed();
    ASSERT_EQ(told.size(), 1) << starred_only;
    const auto roles = told[0][2].value<QList<int>>();
    EXPECT_TRUE(roles.contains(VncDeviceList::SummaryRole) && roles.contains(VncDeviceList::LastUsedRole));
  }
}

TEST_F(VncModelsTest, PortsOutsideOneTo65535CannotBeSaved) {
  VncScreens screens(settings_, api_, clocks());
  std::unique_ptr<VncAddModel> add(screens.editor({}));
  add->setAddress("192.168.1.20");
  EXPECT_EQ(add->port(), "5900");
  EXPECT_TRUE(add->isMac());
  for (const auto& [port, can] : std::initializer_list<std::pair<const char*, bool>>{
           {"0", false}, {"65536", false}, {"", false}, {"65535", true}, {" 5901 ", true}, {"1", true}}) {
    add->setPort(port);
    EXPECT_EQ(add->canSave(), can) << port;
  }
}

// A port stored by hand or by another version is held to the add page's rule when connecting, never wrapped.
TEST_F(VncModelsTest, AStoredPortOutsideOneTo65535IsRefusedWithoutReachingTheCore) {
  for (const int port : {70000, 65536, 0, -5900}) {
    SCOPED_TRACE(port);
    VncDevice device = saved("7", false);
    device.port = port;
    store_.saveDevice(device);
    VncScreens screens(settings_, api_, clocks());
    std::unique_ptr<VncConnectModel> connect(screens.connector("7"));
    QSignalSpy failed(connect.get(), &VncConnectModel::failed);
    connect->connectDevice();
    EXPECT_TRUE(api_.attempts.empty());
    EXPECT_FALSE(connect->busy());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), vncFailureText(api::VncFailure::blockedNotAHost));
    std::unique_ptr<VncAddModel> edit(screens.editor("7"));
    EXPECT_EQ(edit->port(), QString::number(port));
    EXPECT_FALSE(edit->canSave());
  }
}

TEST_F(VncModelsTest, TheFirstDeviceAddedIsStarredLaterOnesAreNotAndEditingKeepsWhatItDoesNotShow) {
  VncScreens screens(settings_, api_, clocks());
  std::unique_ptr<VncAddModel> first(screens.editor({}));
  first->setAddress(" 10.0.0.5 ");
  ASSERT_TRUE(first->save());
  wall_ += std::chrono::seconds(1);
  std::unique_ptr<VncAddModel> second(screens.editor({}));
  second->setName("Den");
  second->setAddress("10.0.0.6");
  ASSERT_TRUE(second->save());
  auto devices = store_.devices();
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].name, "10.0.0.5") << "an empty name stores the address";
  EXPECT_TRUE(devices[0].starred);
  EXPECT_FALSE(devices[1].starred);
  EXPECT_EQ(devices[0].id, QString::number(qint64(1783641600) * 1000000));

  VncDevice used = devices[0].copyWith(QStringLiteral("ann"), QDateTime::currentDateTime(), std::nullopt);
  store_.saveDevice(used);
  std::unique_ptr<VncAddModel> edit(screens.editor(used.id));
  ASSERT_TRUE(edit->editing());
  edit->setName("Front desk");
  ASSERT_TRUE(edit->save());
  devices = store_.devices();
  EXPECT_EQ(devices[0].name, "Front desk");
  EXPECT_EQ(devices[0].id, used.id);
  EXPECT_EQ(devices[0].username, "ann");
  EXPECT_EQ(devices[0].lastUsed, used.lastUsed);
  EXPECT_TRUE(devices[0].starred);
}

TEST_F(VncModelsTest, OnlyTheLatestAttemptOpensASessionAndAnOverTakenConnectionIsStopped) {
  VncScreens screens(settings_, api_, clocks());
  saved("7", false);
  std::unique_ptr<VncConnectModel> connect(screens.connector("7"));
  QSignalSpy opened(&screens, &VncScreens::opened);
  QSignalSpy failed(connect.get(), &VncConnectModel::failed);

  connect->connectDevice();
  ASSERT_EQ(api_.attempts.size(), 1u);
  EXPECT_EQ(api_.attempts[0].password, QString()) << "an empty password goes as an empty text";
  EXPECT_FALSE(api_.attempts[0].user);
  connect->cancel();
  EXPECT_FALSE(connect->busy());
  connect->setPassword("secret");
  connect->connectDevice();
  ASSERT_EQ(api_.attempts.size(), 2u);

  auto late = std::make_shared<FakeVncConnection>();
  auto latest = std::make_shared<FakeVncConnection>();
  std::move(api_.attempts[1].done)(latest);
  std::move(api_.attempts[0].done)(late);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(late->stops, 1) << "the cancelled attempt's connection is stopped";
  EXPECT_EQ(latest->stops, 0);
  EXPECT_EQ(failed.size(), 0);
  EXPECT_TRUE(store_.devices()[0].lastUsed) << "the use is stored before the session opens";
  EXPECT_EQ(api_.saved["7"], "secret");

  connect->connectDevice();
  connect->cancel();
  std::move(api_.attempts[2].done)(std::unexpected(api::VncFailure::signInRefused));
  EXPECT_EQ(failed.size(), 0) << "a failure after a cancel is dropped";
}

TEST_F(VncModelsTest, ASessionOpensAsATabThatIsPolledOnlyInFrontAndClosesWithItsSession) {
  VncScreens screens(settings_, api_, clocks());
  Remotes remotes(nullptr, alarms_.maker());
  QObject::connect(&screens, &VncScreens::opened, &remotes, &Remotes::addVnc);
  QSignalSpy left(&remotes, &Remotes::left);
  saved("7", false);
  std::unique_ptr<VncConnectModel> connect(screens.connector("7"));
  auto open = [&] {
    connect->connectDevice();
    auto connection = std::make_shared<FakeVncConnection>();
    std::move(api_.attempts.back().done)(connection);
    return connection;
  };

  const auto first = open();
  ASSERT_EQ(remotes.count(), 1);
  EXPECT_EQ(remotes.shownIndex(), 0);
  EXPECT_TRUE(first->on_screen);
  remotes.show(-1);
  EXPECT_FALSE(first->on_screen) << "the home in front pauses the session";
  remotes.show(0);
  EXPECT_TRUE(first->on_screen);

  const auto second = open();
  ASSERT_EQ(remotes.count(), 2);
  EXPECT_EQ(remotes.shownIndex(), 1);
  EXPECT_FALSE(first->on_screen);
  EXPECT_TRUE(second->on_screen);

  // Ended by the user from the strip: the tab closes without a word.
  remotes.end(1);
  EXPECT_EQ(second->stops, 1);
  EXPECT_EQ(remotes.count(), 1);
  EXPECT_EQ(left.count(), 0);

  // Ended by itself: the tab closes and says why.
  first->ended(api::VncFailure::network);
  EXPECT_EQ(remotes.count(), 0);
  ASSERT_EQ(left.count(), 1);
  EXPECT_FALSE(left[0][0].toString().isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VncModelsTest, AMacNeedsAUserNameAndSignsInWithItTrimmed) {
  VncScreens screens(settings_, api_, clocks());
  saved("8", true);
  std::unique_ptr<VncConnectModel> connect(screens.connector("8"));
  EXPECT_FALSE(connect->canConnect());
  connect->setUsername("  ");
  connect->connectDevice();
  EXPECT_TRUE(api_.attempts.empty());
  connect->setUsername(" ann ");
  connect->connectDevice();
  ASSERT_EQ(api_.attempts.size(), 1u);
  EXPECT_EQ(api_.attempts[0].user, QString("ann"));
  std::move(api_.attempts[0].done)(std::make_shared<FakeVncConnection>());
  EXPECT_EQ(store_.devices()[0].username, "ann");
}

TEST_F(VncModelsTest, WheelStepsAndButtonMasks) {
  auto connection = std::make_shared<FakeVncConnection>();
  auto model = session(connection);
  for (double dy : {10.0, 60.0, -100.0, 0.0, -1.0}) model->wheel(dy);
  EXPECT_EQ(connection->wheels, (std::vector<std::int32_t>{-1, -2, 3, 1}));

  struct Case {
    int buttons;
    bool mouse;
    bool down;
    std::uint8_t mask;
  };
  for (const Case& c : std::initializer_list<Case>{
           {Qt::RightButton, true, true, 4},
           {Qt::LeftButton | Qt::RightButton, true, true, 5},
           {Qt::MiddleButton, true, true, 2},
           {Qt::NoButton, true, false, 0},
           {Qt::NoButton, false, true, 1},
       }) {
    connection->pointers.clear();
    model->pointer(50, 25, 100, 100, c.buttons, c.mouse, c.down);
    ASSERT_EQ(connection->pointers.size(), 1u);
    EXPECT_EQ(connection->pointers[0].buttons, c.mask) << c.buttons;
  }
  connection->pointers.clear();
  model->pointer(-20, 130, 100, 100, Qt::LeftButton, true, true);
  EXPECT_EQ(connection->pointers[0].x, 0.0f);
  EXPECT_EQ(connection->pointers[0].y, 1.0f);
}

TEST_F(VncModelsTest, ReleasingTheGuiKeyLiftsTheKeysHeldWithIt) {
  auto connection = std::make_shared<FakeVncConnection>();
  VncHardwareKeys keys(*connection);
  keys.press(0x700E3, true, std::nullopt);
  keys.press(0x70006, true, QStringLiteral("c"));
  keys.press(0x700E3, false, std::nullopt);
  using Key = FakeVncConnection::Key;
  EXPECT_EQ(connection->keys,
            (std::vector<Key>{{0x700E3, true}, {0x70006, true}, {0x700E3, false}, {0x70006, false}}));
  keys.press(0x70006, false, std::nullopt);
  EXPECT_EQ(connection->keys.back(), (Key{0x70006, false})) << "a late release still goes through";
}

// The combination that gave the picture the keys from the tools leaves its key's release out of the session; the
// next press of that key is the remote's, release and all.
TEST_F(VncModelsTest, TheReleaseOfTheCombinationsKeyStaysHere) {
  constexpr int home = 110;
  using Key = FakeVncConnection::Key;
  auto connection = std::make_shared<FakeVncConnection>();
  auto model = session(connection);
  model->keepReleaseOf(home);
  model->key(home, false, QString());
  EXPECT_TRUE(connection->keys.empty());
  model->key(home, true, QString());
  model->key(home, false, QString());
  EXPECT_EQ(connection->keys, (std::vector<Key>{{0x7004A, true}, {0x7004A, false}}));

  connection->keys.clear();
  model->keepReleaseOf(home);
  model->key(home, true, QString());
  model->key(home, false, QString());
  EXPECT_EQ(connection->keys, (std::vector<Key>{{0x7004A, true}, {0x7004A, false}})) << "a press ends the keeping";
}

TEST_F(VncModelsTest, EveryToolIsOnTheBarAndTheSwitcherComesInFullScreenCountingTabsFromTwo) {
  struct Case {
    bool full_screen;
    int open_tabs;
    std::vector<QString> keys;
    std::optional<int> count;
  };
  const QString language = vnc_tool_keys::language, keys = vnc_tool_keys::keys, info = vnc_tool_keys::info,
                switcher = tool_keys::switcher;
  for (const Case& c : std::initializer_list<Case>{
           {false, 3, {language, keys, info}, std::nullopt},
           {true, 1, {switcher, language, keys, info}, std::nullopt},
           {true, 2, {switcher, language, keys, info}, 2},
       }) {
    const std::vector<ViewerTool> tools = vncTools(c.full_screen, c.open_tabs);
    std::vector<QString> shown;
    for (const ViewerTool& tool : tools) {
      shown.push_back(tool.key);
      EXPECT_TRUE(tool.on_bar && !tool.flagged) << tool.key.toStdString();
    }
    EXPECT_EQ(shown, c.keys) << c.full_screen << " " << c.open_tabs;
    if (c.full_screen) {
      EXPECT_EQ(tools.front().count, c.count);
    }
  }
  const ViewerTool language_tool = vncTools(false, 1)[0];
  EXPECT_EQ(language_tool.mark, qtTrId("vncLanguageMark")) << "the language tool shows its mark, not an icon";
  EXPECT_TRUE(language_tool.icon.isEmpty());
}

TEST_F(VncModelsTest, TheToolsSwitchLanguageToggleTheFactsAndOpenTheSpecialKeysUntilTheSessionGoesBehind) {
  auto connection = std::make_shared<FakeVncConnection>();
  auto model = session(connection, true);
  model->setShown(true);
  QSignalSpy switcher(model.get(), &VncSessionModel::switcherWanted);

  model->place(true, 2);
  ASSERT_EQ(model->tools()->count(), 4);
  model->use(tool_keys::switcher);
  EXPECT_EQ(switcher.size(), 1);
  model->use(vnc_tool_keys::language);
  EXPECT_EQ(connection->languages, 1);
  model->use(vnc_tool_keys::info);
  EXPECT_TRUE(model->showInfo());
  model->use(vnc_tool_keys::info);
  EXPECT_FALSE(model->showInfo());

  model->use(vnc_tool_keys::keys);
  ASSERT_NE(model->keyboard(), nullptr);
  EXPECT_TRUE(model->keyboard()->languageKey());
  EXPECT_TRUE(model->keyboard()->modifiers().contains(QStringLiteral("⌘ Cmd"))) << "a Mac gets the Mac's modifiers";
  model->keyboard()->pressPlain(0);
  EXPECT_EQ(connection->keys.size(), 2u) << "the row's keys go to the server";
  model->keyboard()->switchLanguage();
  EXPECT_EQ(connection->languages, 2);
  model->use(vnc_tool_keys::keys);
  EXPECT_EQ(model->keyboard(), nullptr) << "the tool closes the row it opened";

  model->use(vnc_tool_keys::keys);
  model->setShown(false);
  EXPECT_EQ(model->keyboard(), nullptr) << "a session behind closes its special keys";
  model->setShown(true);
  EXPECT_EQ(model->keyboard(), nullptr) << "and comes back without them";
}

TEST_F(VncModelsTest, ThePollReadsOnlyInFrontAndTheRateSurvivesTheCounterWrapping) {
  auto connection = std::make_shared<FakeVncConnection>();
  connection->updates = 0xFFFFFFF0u;
  auto model = session(connection);
  ASSERT_EQ(alarms_.alarms.size(), 1u);
  EXPECT_EQ(alarms_.alarms[0]->period, std::chrono::milliseconds(250));
  QSignalSpy picture(model.get(), &VncSessionModel::pictureChanged);
  connection->waiting = false;
  alarms_.fireAll();
  EXPECT_EQ(picture.size(), 0) << "behind, nothing is read";

  model->setShown(true);
  EXPECT_TRUE(connection->on_screen);
  model->setShowInfo(true);
  steady_ += std::chrono::milliseconds(250);
  alarms_.fireAll();
  EXPECT_EQ(picture.size(), 1);
  EXPECT_FALSE(model->waiting());
  steady_ += std::chrono::milliseconds(500);
  connection->updates = 0x0000000Au;  // 26 more, across the wrap
  alarms_.fireAll();
  EXPECT_EQ(model->rate(), 52);
}

TEST_F(VncModelsTest, OnlyTheFirstEndActs) {
  auto connection = std::make_shared<FakeVncConnection>();
  auto model = session(connection);
  QSignalSpy notice(model.get(), &VncSessionModel::endedByItself);
  QSignalSpy closed(model.get(), &VncSessionModel::closed);
  model->end();
  std::move(connection->ended)(api::VncFailure::network);
  EXPECT_EQ(notice.size(), 0) << "an end the user asked for shows no failure";
  EXPECT_EQ(closed.size(), 1);
  EXPECT_EQ(connection->stops, 1);
  model.reset();
  EXPECT_EQ(connection->stops, 1);

  auto other = std::make_shared<FakeVncConnection>();
  auto dropped = session(other);
  QSignalSpy said(dropped.get(), &VncSessionModel::endedByItself);
  std::move(other->ended)(std::nullopt);
  ASSERT_EQ(said.size(), 1);
  EXPECT_FALSE(said[0][1].toBool()) << "a session behind does not leave the page in front";
  dropped.reset();
  EXPECT_EQ(other->stops, 0) << "a session that ended is not stopped again";
}

}  // namespace
}  // namespace varno::app
