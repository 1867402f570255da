#include "viewer/viewer_tools.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"
#include "viewer/circle_place.h"
#include "viewer/floating_tools.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;

class ViewerToolsTest : public ::testing::Test {
 protected:
  ViewerToolsTest() { test::qt_app(); }
  QApplication& app = test::qt_app();  // before the texts
  QTemporaryDir dir;
  QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
};

QStringList keys(const std::vector<ViewerTool>& tools) {
  QStringList out;
  for (const ViewerTool& t : tools) out << t.key;
  return out;
}

TEST_F(ViewerToolsTest, EachStateOffersItsTools) {
  struct Case {
    const char* name;
    ToolFacts facts;
    QStringList keys;
  };
  const ToolFacts windows{.control = true, .sharer_os = "Windows", .files_open = true};
  ToolFacts view_only = windows;
  view_only.control = false;
  view_only.full_screen = true;
  ToolFacts android = windows;
  android.sharer_os = "Android";
  ToolFacts admin_out = windows;
  admin_out.admin_unreachable = true;
  ToolFacts linux_sharer = windows;
  linux_sharer.sharer_os = "Linux";
  linux_sharer.files_open = false;
  ToolFacts mac = windows;
  mac.sharer_os = "macOS";
  ToolFacts own = windows;
  own.own_device = true;
  own.offered_version = "2.1.0";
  ToolFacts own_view_only = own;
  own_view_only.control = false;
  ToolFacts stranger_offering = windows;
  stranger_offering.offered_version = "2.1.0";
  for (const Case& c : std::initializer_list<Case>{
           {"a Windows sharer with control", windows,
            {"viewer-keyboard", "files-button", "viewer-language", "viewer-ctrl-alt-del"}},
           {"view only in full screen", view_only, {"viewer-switcher", "files-button"}},
           {"an Android sharer", android,
            {"files-button", "viewer-android-back", "viewer-android-home", "viewer-android-recents"}},
           {"administrator windows out of reach", admin_out, {"viewer-keyboard", "files-button", "viewer-language"}},
           {"this build's own desktop, files closed", linux_sharer,
            {"viewer-keyboard", "viewer-language", "viewer-ctrl-alt-del"}},
           {"a Mac", mac, {"viewer-keyboard", "files-button", "viewer-language"}},
           {"an own device offering an update", own,
            {"viewer-keyboard", "files-button", "viewer-language", "viewer-update", "viewer-ctrl-alt-del"}},
           {"an own device, view only", own_view_only, {"files-button"}},
           {"a version offered by another's device", stranger_offering,
            {"viewer-keyboard", "files-button", "viewer-language", "viewer-ctrl-alt-del"}},
       }) {
    EXPECT_EQ(keys(viewerTools(c.facts)), c.keys) << c.name;
  }
  const std::vector<ViewerTool> tools = viewerTools(own);
  EXPECT_FALSE(tools[3].on_bar);
  EXPECT_EQ(tools[3].caption, "Version 2.1.0");
  EXPECT_FALSE(tools[4].on_bar);
  EXPECT_EQ(tools[4].label, "Ctrl+Alt+Del");
  EXPECT_EQ(tools[4].caption, "Windows only");
}

TEST_F(ViewerToolsTest, TheSwitcherCountsTabsThenDisplays) {
  struct Case {
    int tabs;
    int displays;
    std::optional<int> badge;
  };
  for (const Case& c : std::initializer_list<Case>{{1, 1, {}}, {1, 3, 3}, {2, 1, 2}, {2, 3, 2}}) {
    const std::vector<ViewerTool> tools =
        viewerTools({.full_screen = true, .open_tabs = c.tabs, .shown_displays = c.displays});
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].count, c.badge) << c.tabs << " tabs, " << c.displays << " displays";
  }
}

TEST_F(ViewerToolsTest, AFilesOfferFlagsTheSendTool) {
  const std::vector<ViewerTool> tools = viewerTools({.files_open = true, .offer_waiting = true});
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_TRUE(tools[0].flagged);
  language.choose(LanguageSetting::Language::Lo);
  const std::vector<ViewerTool> lao = viewerTools({.control = true, .sharer_os = "Windows"});
  EXPECT_EQ(lao[1].mark, QString::fromUtf8("ກ/A"));
}

TEST_F(ViewerToolsTest, ThePicturesOwnSizeLeadsWhenItIsNoPreset) {
  auto labels = [](const std::vector<SizeChip>& chips) {
    QStringList out;
    for (const SizeChip& c : chips) out << (c.marked ? "*" : "") + c.label;
    return out;
  };
  EXPECT_EQ(labels(sizeChips(1920, 1080)),
            (QStringList{"800 × 600", "1024 × 768", "1280 × 720 (720p)", "*1920 × 1080 (1080p)"}));
  EXPECT_EQ(labels(sizeChips(1366, 768)),
            (QStringList{"*1366 × 768", "800 × 600", "1024 × 768", "1280 × 720 (720p)", "1920 × 1080 (1080p)"}));
  EXPECT_EQ(labels(sizeChips(1024, 600)).first(), "*1024 × 600");  // width and height compared together
}

TEST_F(ViewerToolsTest, TheFactsShowWhatIsKnown) {
  EXPECT_EQ(sessionFactRows({.frames = 1, .kilobytes = 12}),
            (QStringList{"Received", "1 frame · 12 KB", "Encryption", "End to end"}));
  EXPECT_EQ(sessionFactRows({.path = api::ConnectionPath::wssRelay, .picture_width = 1366, .picture_height = 768,
                             .frames = 250, .kilobytes = 4096, .control = true, .clipboard_open = false}),
            (QStringList{"Path", "Through the server (fallback mode)", "Picture size", "1366 × 768", "Received",
                         "250 frames · 4096 KB", "Encryption", "End to end", "Clipboard", "Off at the sharer"}));
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(sessionFactRows({.frames = 1})[1], QString::fromUtf8("1 เฟรม · 0 KB"));
}

class ToolsPlaceTest : public ViewerToolsTest {
 protected:
  class HandAlarm final : public RepeatingAlarm {
   public:
    explicit HandAlarm(std::function<void()> fire) : fire(std::move(fire)) {}
    void run(std::chrono::milliseconds p) override { period = p; }
    void stop() override { period.reset(); }
    [[nodiscard]] bool active() const override { return period.has_value(); }
    std::function<void()> fire;
    std::optional<std::chrono::milliseconds> period;
  };

  std::chrono::system_clock::time_point now{std::chrono::seconds(1'000'000)};
  HandAlarm* alarm = nullptr;
};

TEST_F(ToolsPlaceTest, TheClockReadsMinutesThenHours) {
  FloatingToolsModel tools(store, [this] { return now; }, [this](std::function<void()> fire) {
    auto a = std::make_unique<HandAlarm>(std::move(fire));
    alarm = a.get();
    return a;
  });
  const double started = tools.now();
  struct Case {
    std::chrono::milliseconds since;
    const char* shown;
  };
  for (const Case& c : std::initializer_list<Case>{{0s, "0:00"}, {5min + 7s, "5:07"}, {59min + 59s, "59:59"},
                                                   {1h, "1:00:00"}, {10h + 2min + 3s, "10:02:03"}}) {
    now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000)) + c.since;
    EXPECT_EQ(tools.sessionTime(started, tools.now()), c.shown);
  }
  now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000)) + 61s;
  EXPECT_EQ(tools.statusText("Ann", 1, started, tools.now()), "Ann · Can control · 1:01");
  EXPECT_EQ(tools.statusText("Ann", 0, started, tools.now()), "Ann · View only · 1:01");
  EXPECT_EQ(tools.statusText("printer", -1, started, tools.now()), "printer · 1:01");

  // The clock ticks once a second while any view holds it.
  EXPECT_FALSE(alarm->active());
  tools.holdClock(true);
  tools.holdClock(true);
  EXPECT_EQ(alarm->period, 1s);
  tools.holdClock(false);
  EXPECT_TRUE(alarm->active());
  tools.holdClock(false);
  EXPECT_FALSE(alarm->active());
}

TEST_F(ToolsPlaceTest, ADropSnapsToTheSideOfItsCentreAndIsStored) {
  const QSizeF area(1000, 600);
  struct Case {
    const char* name;
    QPointF drop;
    bool right;
    double height;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"centre on the middle goes left", {500 - 28, 272}, false, 0.5},
           {"one pixel past the middle goes right", {501 - 28, 272}, true, 0.5},
           {"at the very top", {0, 0}, false, 28.0 / 600},
           {"at the very bottom", {944, 544}, true, 572.0 / 600},
       }) {
    FloatingToolsModel tools(store, [this] { return now; }, qtAlarm);
    const CircleSnap snap = tools.drop(c.drop, area, 0.62);
    EXPECT_EQ(snap.on_right, c.right) << c.name;
    EXPECT_DOUBLE_EQ(snap.height_fraction, c.height) << c.name;
    // A new viewing screen reads the place back.
    FloatingToolsModel later(store, [this] { return now; }, qtAlarm);
    EXPECT_EQ(later.storedOnRight(), c.right) << c.name;
    EXPECT_DOUBLE_EQ(later.storedHeight(), c.height) << c.name;
  }
  EXPECT_EQ(circle::snap({10, 10}, QSizeF(1000, 0), 0.3), (circle::Snap{false, 0.3}));  // no height: kept
}

TEST_F(ToolsPlaceTest, TheCircleRestsAtAnEdgeInsideTheArea) {
  FloatingToolsModel fresh(store, [this] { return now; }, qtAlarm);
  EXPECT_TRUE(fresh.storedOnRight());
  EXPECT_DOUBLE_EQ(fresh.storedHeight(), 0.62);
  store.setValue("viewer_circle_side", false);
  EXPECT_FALSE(fresh.storedOnRight());
  EXPECT_DOUBLE_EQ(fresh.storedHeight(), 0.62);

  const QSizeF area(1000, 600);
  EXPECT_EQ(circle::rest(true, 0.62, area), QPointF(1000 - 56 - 12, 0.62 * 600 - 28));
  EXPECT_EQ(circle::rest(false, 0.0, area), QPointF(12, 12));              // 12 below the top
  EXPECT_EQ(circle::rest(false, 1.0, area), QPointF(12, 600 - 56 - 12));  // lower edge 12 above the bottom
  EXPECT_EQ(circle::rest(true, 0.5, QSizeF(100, 40)).y(), 12);            // a tiny area keeps the top margin
  EXPECT_EQ(circle::dragged({900, 500}, {200, 200}, area), QPointF(944, 544));
  EXPECT_EQ(circle::dragged({10, 10}, {-50, -50}, area), QPointF(0, 0));
}

TEST_F(ToolsPlaceTest, TheBarGoesAboveThenBelowThenBeside) {
  const QSizeF area(1000, 600);
  const int buttons = 3;  // expected height 3 × 52 + 131 = 287
  EXPECT_EQ(circle::bar({932, 400}, true, buttons, area), QRectF(1000 - 80, 400 - 287 - 10, 64, 600 - 103 - 12));
  EXPECT_EQ(circle::bar({12, 100}, false, buttons, area), QRectF(16, 100 + 56 + 10, 64, 600 - 166 - 12));
  // Fits neither above nor below: centred in the height, beside the circle.
  const QRectF beside = circle::bar({932, 200}, true, buttons, QSizeF(1000, 400));
  EXPECT_EQ(beside, QRectF(932 - 64 - 10, (400 - 287) / 2.0, 64, 400 - 56.5 - 12));
  EXPECT_EQ(circle::bar({12, 20}, false, 9, QSizeF(400, 200)).height(), 176);  // a short area still shows 120 or more
  EXPECT_EQ(circle::moreBand(QRectF(920, 100, 64, 300), true, area), QRectF(920 - 10 - 340, 12, 340, 576));
  EXPECT_EQ(circle::moreBand(QRectF(16, 100, 64, 300), false, area), QRectF(90, 12, 340, 576));
}

}  // namespace
}  // namespace varno::app
