#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "common/settings/language_setting.h"
#include "common/settings/settings_keys.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"
#include "viewer/control_surface.h"
#include "viewer/floating_tools.h"
#include "viewer/remotes.h"
#include "viewer/session_tools.h"
#include "viewer/testing/fake_joining_handle.h"
#include "viewer/viewer_session.h"

namespace varno::app {
namespace {

class HandFiredAlarm final : public RepeatingAlarm {
 public:
  explicit HandFiredAlarm(std::function<void()> fire) : fire(std::move(fire)) {}
  void run(std::chrono::milliseconds p) override { period = p; }
  void stop() override { period.reset(); }
  [[nodiscard]] bool active() const override { return period.has_value(); }
  std::function<void()> fire;
  std::optional<std::chrono::milliseconds> period;
};

class ViewerSessionTest : public ::testing::Test {
 protected:
  std::unique_ptr<ViewerSession> open(bool control = true, bool own_device = false) {
    return std::make_unique<ViewerSession>(joining, control, own_device, &store, alarms);
  }

  QApplication& app = test::qt_app();  // before the texts, which install their translator on it
  QTemporaryDir folder;
  QSettings store{folder.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
  std::shared_ptr<FakeJoiningHandle> joining = std::make_shared<FakeJoiningHandle>();
  std::vector<HandFiredAlarm*> fired;
  AlarmMaker alarms = [this](std::function<void()> fire) {
    auto alarm = std::make_unique<HandFiredAlarm>(std::move(fire));
    fired.push_back(alarm.get());
    return alarm;
  };
};

TEST_F(ViewerSessionTest, TheAdminNoticeComesOnceEachTimeTheFlagTurnsTrue) {
  struct Case {
    const char* name;
    std::vector<bool> flags;
    bool add_on_refuses;
    int notices;
    const char* text;
    const char* sharer_os = "Windows";
  };
  const Case cases[] = {
      {"once while it stays true", {true, true, true}, false, 1,
       "The other device does not have the VarNo add-on, so admin (UAC) windows cannot be controlled"},
      {"again after it went false", {true, false, true}, false, 2,
       "The other device does not have the VarNo add-on, so admin (UAC) windows cannot be controlled"},
      {"the add-on refusing this build", {false, true}, true, 1,
       "The VarNo add-on is installed on the other device, but it doesn't accept this VarNo yet, which isn't code "
       "signed, so admin (UAC) windows and the lock screen cannot be controlled"},
      {"never while false", {false, false}, false, 0, ""},
      // A sharer without administrator windows has no add-on to miss.
      {"never from a Linux sharer", {true, false, true}, false, 0, "", "Linux"},
  };
  for (const Case& c : cases) {
    joining = std::make_shared<FakeJoiningHandle>();
    joining->sharer_info.os = c.sharer_os;
    fired.clear();
    auto session = open();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->period, stats_period) << c.name;
    QSignalSpy notices(session.get(), &ViewerSession::adminNotice);
    joining->stats.add_on_refuses = c.add_on_refuses;
    for (const bool flag : c.flags) {
      joining->stats.admin_unreachable = flag;
      fired[0]->fire();
    }
    ASSERT_EQ(notices.count(), c.notices) << c.name;
    EXPECT_EQ(session->adminUnreachable(), c.notices > 0 && c.flags.back()) << c.name;
    if (c.notices > 0) EXPECT_EQ(notices.last().at(0).toString(), c.text) << c.name;
  }
}

TEST_F(ViewerSessionTest, TheStatisticsTellOnlyOfAChange) {
  auto session = open();
  QSignalSpy changed(session.get(), &ViewerSession::statsChanged);
  fired[0]->fire();
  EXPECT_EQ(changed.count(), 0);
  joining->stats = {.frames_received = 10, .bytes_received = 4096, .picture_width = 1920, .picture_height = 1080,
                    .path = api::ConnectionPath::quicRelay};
  joining->update_offered = "1.2.0";
  fired[0]->fire();
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(session->kilobytes(), 4);
  EXPECT_EQ(session->pictureWidth(), 1920);
  EXPECT_EQ(session->path(), ViewerSession::Path::QuicRelay);
  EXPECT_EQ(session->updateOffered(), "1.2.0");
}

TEST_F(ViewerSessionTest, ThePictureSizeIsReportedOncePerChangeAndNotAtItsOwnPixels) {
  store.setValue(keys::viewer_original_size, true);
  {
    auto session = open();
    EXPECT_TRUE(session->originalSize());
    EXPECT_EQ(joining->take(), QStringList({"picture size 0x0"}));  // before any picture came
    session->setOriginalSize(false);
    EXPECT_EQ(store.value(keys::viewer_original_size).toBool(), false);
    session->pictureLaidOut({801, 450}, 1.5);
    session->pictureLaidOut({801.2, 450.1}, 1.5);  // the same physical size
    EXPECT_EQ(joining->take(), QStringList({"picture size 1202x675"}));
    session->stopReportingSize();
    session->pictureLaidOut({801, 450}, 1.5);
    EXPECT_EQ(joining->take(), QStringList({"picture size 1202x675"}));
    joining->take();
  }
  // A session that goes lets go of the keyboard and of the size it asked for.
  EXPECT_EQ(joining->take(), QStringList({"keyboard off", "picture size 0x0"}));
}

bool hasTool(ViewerToolList& list, const QString& key) {
  for (int row = 0; row < list.rowCount(); ++row)
    if (list.data(list.index(row), ViewerToolList::KeyRole).toString() == key) return true;
  return false;
}

TEST_F(ViewerSessionTest, AnUpdateIsOrderedOnlyWithControlOfAnOwnDeviceThatOffersOne) {
  struct Case {
    const char* name;
    bool control;
    bool own_device;
    const char* offered;
    bool ordered;
  };
  const Case cases[] = {
      {"own device with control and an offer", true, true, "1.3.0", true},
      {"view only", false, true, "1.3.0", false},
      {"someone else's share", true, false, "1.3.0", false},
      {"nothing on offer", true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joining = std::make_shared<FakeJoiningHandle>();
    fired.clear();
    joining->update_offered = c.offered;
    auto session = open(c.control, c.own_device);
    fired[0]->fire();
    SessionTools& tools = *session->tools();
    EXPECT_EQ(hasTool(*tools.list(), "viewer-update"), c.ordered);
    QSignalSpy wanted(&tools, &SessionTools::updateWanted);
    tools.use("viewer-update");
    tools.confirmUpdate();
    EXPECT_EQ(wanted.count(), c.ordered ? 1 : 0);
    EXPECT_EQ(joining->take().contains("ask for update"), c.ordered);
    if (c.ordered) {
      EXPECT_EQ(wanted[0][0].toString(), "Update VarNo on Ann?");
      EXPECT_TRUE(wanted[0][1].toString().startsWith("Ann installs VarNo 1.3.0, ends this connection"));
    }
  }
}

TEST_F(ViewerSessionTest, AFailedUpdateOrderIsTold) {
  joining->update_offered = "1.3.0";
  auto session = open(true, true);
  fired[0]->fire();
  QSignalSpy told(session->tools(), &SessionTools::told);
  session->tools()->confirmUpdate();
  ASSERT_TRUE(joining->update_asked);
  std::exchange(joining->update_asked, std::nullopt).value()(std::unexpected(JoinFailure(api::ShareFailure::network)));
  ASSERT_EQ(told.count(), 1);
  EXPECT_FALSE(told[0][0].toString().isEmpty());
}

TEST_F(ViewerSessionTest, TextsMadeForTheToolsFollowALanguageChangeAtOnce) {
  auto session = open();
  SessionTools& tools = *session->tools();
  FloatingToolsModel floating{store, [] { return std::chrono::system_clock::time_point(); }, alarms};
  ASSERT_TRUE(tools.facts().contains("End to end"));
  QSignalSpy facts(&tools, &SessionTools::factsChanged);
  QSignalSpy ticked(&floating, &FloatingToolsModel::ticked);
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(facts.count(), 1);
  EXPECT_TRUE(tools.facts().contains("ตั้งแต่ต้นทางถึงปลายทาง"));
  EXPECT_EQ(ticked.count(), 1);
  EXPECT_EQ(floating.statusText("Nok", 1, 0, 0), "Nok · ควบคุมได้ · 0:00");
}

// The finger mode starts from "viewer.touchpadMode"; picking the other mode switches and stores it for the next
// session, picking the one in force does nothing.
TEST_F(ViewerSessionTest, TheFingerModeIsKeptSwitchedAndSaved) {
  using Mode = ViewerSession::FingerMode;
  auto first = open();
  EXPECT_EQ(first->fingerMode(), Mode::Direct);
  QSignalSpy changes(first.get(), &ViewerSession::fingerModeChanged);
  first->chooseFingerMode(Mode::Direct);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(store.contains(keys::viewer_touchpad_mode));
  first->chooseFingerMode(Mode::Touchpad);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(first->fingerMode(), Mode::Touchpad);
  EXPECT_TRUE(store.value(keys::viewer_touchpad_mode).toBool());

  auto later = open();
  EXPECT_EQ(later->fingerMode(), Mode::Touchpad);
  later->chooseFingerMode(Mode::Direct);
  EXPECT_TRUE(store.contains(keys::viewer_touchpad_mode));
  EXPECT_FALSE(store.value(keys::viewer_touchpad_mode).toBool());
  EXPECT_EQ(open()->fingerMode(), Mode::Direct);
}

// The surface passes a switch of this computer's keyboard language to exactly the sharers whose tools offer
// "Switch language" and whose special keys show the language key.
TEST_F(ViewerSessionTest, TheSurfaceAndTheToolsAgreeOnWhoTakesTheLanguageKey) {
  struct Case {
    const char* os;
    bool takes;
  };
  const Case cases[] = {{"Windows", true}, {"Linux", true}, {"macOS", true}, {"Android", false}, {"iOS", false}};
  for (const Case& c : cases) {
    joining = std::make_shared<FakeJoiningHandle>();
    joining->sharer_info.os = c.os;
    auto session = open();
    SessionTools& tools = *session->tools();
    EXPECT_EQ(session->sharerHasKeyboard(), c.takes) << c.os;
    QStringList keys;
    for (int row = 0; row < tools.list()->count(); ++row)
      keys << tools.list()->data(tools.list()->index(row), ViewerToolList::KeyRole).toString();
    EXPECT_EQ(keys.contains(tool_keys::language), c.takes) << c.os;
    if (!c.takes) continue;  // no special keys either
    tools.use(tool_keys::keyboard);
    ASSERT_NE(tools.keyboard(), nullptr) << c.os;
    EXPECT_TRUE(tools.keyboard()->languageKey()) << c.os;
  }
}

// Ctrl+Alt+Home, on the main keys or the keypad's, asks the screen for its tools and its Home never reaches the
// sharer, neither the press nor the release; with any other set of modifiers Home is the remote's key.
TEST_F(ViewerSessionTest, TheCombinationThatTakesTheKeysBackNeverReachesTheSharer) {
  constexpr quint32 home = 110, keypad_home = 79;
  const Qt::KeyboardModifiers ctrl_alt = Qt::ControlModifier | Qt::AltModifier;
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    quint32 code;
    bool takes_back;
    QStringList sent;
  };
  const QStringList home_typed{"activity", "key 0x7004a down", "activity", "key 0x7004a up"};
  const Case cases[] = {
      {"Ctrl+Alt+Home", ctrl_alt, home, true, {}},
      {"Ctrl+Alt and the keypad's Home", ctrl_alt | Qt::KeypadModifier, keypad_home, true, {}},
      {"Home alone", Qt::NoModifier, home, false, home_typed},
      {"Ctrl+Home", Qt::ControlModifier, home, false, home_typed},
      {"Alt+Home", Qt::AltModifier, home, false, home_typed},
      {"Ctrl+Alt+Shift+Home", ctrl_alt | Qt::ShiftModifier, home, false, home_typed},
      {"Ctrl+Alt+Super+Home", ctrl_alt | Qt::MetaModifier, home, false, home_typed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joining = std::make_shared<FakeJoiningHandle>();
    auto session = open();
    ControlSurface surface;
    surface.setSession(session.get());
    QSignalSpy wanted(&surface, &ControlSurface::keysWanted);
    joining->take();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_Home, c.modifiers, c.code, 0, 0);
      QCoreApplication::sendEvent(&surface, &event);
      EXPECT_TRUE(event.isAccepted()) << "no window shortcut sees a key typed into the remote";
    }
    EXPECT_EQ(wanted.count(), c.takes_back ? 1 : 0);
    EXPECT_EQ(joining->take(), c.sent);
  }
}

// The combination that gave the surface the keys from elsewhere on the screen leaves its key's release out of the
// session; the next press of that key is the sharer's, release and all.
TEST_F(ViewerSessionTest, TheReleaseOfTheCombinationThatGaveTheKeysBackStaysHere) {
  constexpr quint32 home = 110;
  auto session = open();
  ControlSurface surface;
  surface.setSession(session.get());
  const auto type = [&](QEvent::Type kind) {
    QKeyEvent event(kind, Qt::Key_Home, Qt::NoModifier, home, 0, 0);
    QCoreApplication::sendEvent(&surface, &event);
  };
  joining->take();
  surface.keepReleaseOf(home);
  type(QEvent::KeyRelease);
  EXPECT_EQ(joining->take(), QStringList());
  type(QEvent::KeyPress);
  type(QEvent::KeyRelease);
  EXPECT_EQ(joining->take(), QStringList({"activity", "key 0x7004a down", "activity", "key 0x7004a up"}));

  surface.keepReleaseOf(home);
  type(QEvent::KeyPress);
  type(QEvent::KeyRelease);
  EXPECT_EQ(joining->take(), QStringList({"activity", "key 0x7004a down", "activity", "key 0x7004a up"}))
      << "a press ends the keeping";
}

// A system key from a tool or from the special keys keeps the session in use as every other input does: the
// activity note goes out before the key, with no pointer having moved over the picture.
TEST_F(ViewerSessionTest, ASystemKeyFromAToolNotesActivityFirst) {
  joining->sharer_info.os = "Windows";
  auto session = open();
  SessionTools& tools = *session->tools();
  struct Case {
    const char* tool;
    const char* key;
  };
  for (const Case& c : {Case{tool_keys::language, "nextLanguage"}, Case{tool_keys::ctrl_alt_del, "ctrlAltDel"},
                        Case{tool_keys::back, "back"}, Case{tool_keys::home, "home"},
                        Case{tool_keys::recents, "recents"}}) {
    joining->take();
    tools.use(c.tool);
    EXPECT_EQ(joining->take(), QStringList({"activity", QStringLiteral("system key SystemKey.") + c.key})) << c.tool;
  }

  tools.use(tool_keys::keyboard);
  KeyboardPanel* panel = tools.keyboard();
  ASSERT_NE(panel, nullptr);
  joining->take();
  panel->switchLanguage();
  EXPECT_EQ(joining->take(), QStringList({"activity", "system key SystemKey.nextLanguage"}));
  panel->tapModifier(int(panel->modifiers().indexOf("Ctrl")));
  const int ctrl_alt_del = int(panel->shortcuts().indexOf("Ctrl+Alt+Del"));
  ASSERT_GE(ctrl_alt_del, 0) << panel->shortcuts().join(", ").toStdString();
  panel->sendShortcut(ctrl_alt_del);
  EXPECT_EQ(joining->take(), QStringList({"activity", "system key SystemKey.ctrlAltDel"}));
}

class RemotesEndTest : public ViewerSessionTest {
 protected:
  Remotes remotes{nullptr, alarms, &store};
};

TEST_F(RemotesEndTest, ASessionThatEndsByItselfClosesItsTabWithWhy) {
  struct Case {
    const char* name;
    std::optional<api::ShareFailure> failure;
    const char* text;
  };
  const Case cases[] = {
      {"the sharer left", std::nullopt, "The other side left"},
      {"away too long", api::ShareFailure::awayTooLong,
       "The remote session dropped because you were away from VarNo too long"},
  };
  for (const Case& c : cases) {
    auto join = std::make_shared<FakeJoiningHandle>();
    remotes.add({join, true, std::nullopt});
    QSignalSpy left(&remotes, &Remotes::left);
    ASSERT_TRUE(join->ending);
    auto end = std::move(*join->ending);
    if (c.failure)
      end(std::unexpected(JoinFailure(*c.failure)));
    else
      end({});
    EXPECT_EQ(remotes.count(), 0) << c.name;
    ASSERT_EQ(left.count(), 1) << c.name;
    EXPECT_EQ(left.at(0).at(0).toString(), c.text) << c.name;
  }
}

TEST_F(RemotesEndTest, OnlyTheTabInFrontThatEndsBringsTheHomePageBack) {
  auto behind = std::make_shared<FakeJoiningHandle>();
  auto front = std::make_shared<FakeJoiningHandle>();
  remotes.add({behind, true, std::nullopt});
  remotes.add({front, true, std::nullopt});
  ASSERT_EQ(remotes.shownIndex(), 1);
  QSignalSpy left(&remotes, &Remotes::left);

  (*std::exchange(behind->ending, std::nullopt))({});
  ASSERT_EQ(left.count(), 1);
  EXPECT_FALSE(left.at(0).at(1).toBool()) << "a tab behind leaves what is shown as it is";
  EXPECT_EQ(remotes.shownIndex(), 0);

  (*std::exchange(front->ending, std::nullopt))({});
  ASSERT_EQ(left.count(), 2);
  EXPECT_TRUE(left.at(1).at(1).toBool());
  EXPECT_EQ(remotes.shownIndex(), -1);
}

TEST_F(RemotesEndTest, ASessionTheUserEndsClosesSilently) {
  auto join = std::make_shared<FakeJoiningHandle>();
  remotes.add({join, true, std::nullopt});
  QSignalSpy left(&remotes, &Remotes::left);
  remotes.end(0);
  ASSERT_TRUE(join->stopping);
  (*join->ending)(std::unexpected(JoinFailure(api::ShareFailure::cancelled)));
  EXPECT_EQ(remotes.count(), 1);  // the tab closes when its stop answers
  (*join->stopping)({});
  EXPECT_EQ(remotes.count(), 0);
  EXPECT_EQ(left.count(), 0);
}

}  // namespace
}  // namespace varno::app
