#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <initializer_list>
#include <memory>
#include <vector>

#include "qt_test_app.h"
#include "viewer/frame_size.h"
#include "viewer/remotes.h"
#include "viewer/testing/fake_joining_handle.h"
#include "window_fakes.h"

namespace varno::app {
namespace {

class FakeAlarm final : public RepeatingAlarm {
 public:
  explicit FakeAlarm(std::function<void()> fire) : fire(std::move(fire)) {}
  void run(std::chrono::milliseconds p) override { period = p; }
  void stop() override { period.reset(); }
  [[nodiscard]] bool active() const override { return period.has_value(); }
  std::function<void()> fire;
  std::optional<std::chrono::milliseconds> period;
};

api::RemoteDisplays displays(std::initializer_list<std::uint32_t> ids, std::uint32_t shown) {
  api::RemoteDisplays d{.shown = shown};
  for (const std::uint32_t id : ids) d.displays.push_back({id, 1920, 1080});
  return d;
}

class RemotesTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeJoiningHandle> open(const char* sharer, api::RemoteDisplays d = displays({0}, 0),
                                          std::optional<QString> own_device_id = std::nullopt) {
    auto joining = std::make_shared<FakeJoiningHandle>();
    joining->sharer_info.typed_name = sharer;
    joining->remote_displays = std::move(d);
    remotes.add({joining, true, std::move(own_device_id)});
    return joining;
  }

  // Answers the oldest on-screen call of the join.
  static void answerScreen(FakeJoiningHandle& joining) {
    ASSERT_FALSE(joining.on_screen.empty());
    auto done = std::move(joining.on_screen.front());
    joining.on_screen.erase(joining.on_screen.begin());
    done({});
  }

  QVariant role(int row, Remotes::Role r) { return remotes.data(remotes.index(row), r); }

  QApplication& app = test::qt_app();
  test::RecordingWindow window;
  // The display poll, then the snapshot alarm; each session makes its own statistics alarm after them.
  std::vector<FakeAlarm*> alarms;
  Remotes remotes{&window, [this](std::function<void()> fire) {
                    auto alarm = std::make_unique<FakeAlarm>(std::move(fire));
                    alarms.push_back(alarm.get());
                    return alarm;
                  }};
  FakeAlarm* poll = alarms.at(0);
  FakeAlarm* snapshots = alarms.at(1);
  QAbstractItemModelTester tester{&remotes, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(RemotesTest, OnlyTheTabInFrontIsOnScreenAndSwitchesRunInOrder) {
  auto a = open("Ann");
  EXPECT_EQ(remotes.shownIndex(), 0);
  EXPECT_EQ(a->take(), QStringList());  // the first tab is on screen without a call

  auto b = open("Ben");
  EXPECT_EQ(remotes.shownIndex(), 1);
  EXPECT_EQ(a->take(), QStringList({"off screen"}));
  EXPECT_EQ(b->take(), QStringList());  // the new tab waits for the old one to be off
  // Home, then Ann, while Ann's switch off is still under way: each runs after the one before.
  remotes.show(-1);
  remotes.show(0);
  answerScreen(*a);
  EXPECT_EQ(b->take(), QStringList({"on screen"}));
  answerScreen(*b);
  EXPECT_EQ(b->take(), QStringList({"off screen"}));
  answerScreen(*b);
  EXPECT_EQ(a->take(), QStringList({"on screen"}));
  answerScreen(*a);

  remotes.show(-1);
  EXPECT_EQ(remotes.shownIndex(), -1);
  EXPECT_EQ(a->take(), QStringList({"off screen"}));
  answerScreen(*a);
  remotes.show(0);
  EXPECT_EQ(a->take(), QStringList({"on screen"}));
  answerScreen(*a);
  remotes.show(0);
  EXPECT_EQ(a->take(), QStringList());
  EXPECT_EQ(b->take(), QStringList());
  EXPECT_EQ(role(0, Remotes::ShownRole), true);
  EXPECT_EQ(role(1, Remotes::ShownRole), false);
  EXPECT_EQ(role(1, Remotes::NameRole), "Ben");
}

TEST_F(RemotesTest, ASecondDisplayBecomesAGroupWithinOnePoll) {
  EXPECT_EQ(poll->active(), false);
  auto a = open("Ann", displays({5}, 5));
  ASSERT_EQ(poll->period, std::chrono::milliseconds(400));
  EXPECT_EQ(role(0, Remotes::GroupRole), false);
  EXPECT_EQ(role(0, Remotes::KeyRole), "remote-tab-0");

  QSignalSpy changed(&remotes, &QAbstractItemModel::dataChanged);
  poll->fire();
  EXPECT_EQ(changed.count(), 0);  // the same displays tell nothing
  a->remote_displays = displays({5, 9}, 5);
  poll->fire();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(role(0, Remotes::GroupRole), true);
  EXPECT_EQ(role(0, Remotes::DisplayIdsRole), QVariantList({5u, 9u}));
  EXPECT_EQ(role(0, Remotes::DisplayKeysRole), QStringList({"remote-tab-0-display-5", "remote-tab-0-display-9"}));
  EXPECT_EQ(role(0, Remotes::DisplaySizesRole), QStringList({"1920 × 1080", "1920 × 1080"}));
  a->remote_displays.shown = 9;  // only the shown display changed
  poll->fire();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(role(0, Remotes::ShownDisplayRole), 9u);

  // Asking for the display already shown sends nothing; another display is asked for and brings its tab in front.
  auto b = open("Ben");
  a->take();
  remotes.showDisplay(0, 9);
  EXPECT_EQ(a->take(), QStringList());
  remotes.showDisplay(0, 5);
  EXPECT_EQ(remotes.shownIndex(), 0);
  EXPECT_EQ(a->take(), QStringList({"show display 5"}));

  remotes.end(0);
  remotes.end(1);
  (*a->stopping)({});
  (*b->stopping)(std::unexpected(api::ShareFailure::peerLeft));  // a failed stop closes the tab all the same
  EXPECT_EQ(remotes.count(), 0);
  EXPECT_EQ(poll->active(), false);
}

TEST_F(RemotesTest, EndingTabsBringsHomeToTheFrontAndTheLastLeavesFullScreen) {
  auto a = open("Ann");
  auto b = open("Ben");
  auto c = open("Cy");
  remotes.setFullScreen(true);
  EXPECT_TRUE(remotes.fullScreen());

  // Ending a tab that is not in front keeps the front one, which tells of its new place; the tabs after it take
  // their new places' keys.
  QSignalSpy moved(&remotes, &Remotes::shownChanged);
  remotes.end(0);
  EXPECT_TRUE(remotes.ending(0));
  EXPECT_EQ(a->take(), QStringList({"off screen", "stop"}));
  (*a->stopping)({});
  EXPECT_EQ(remotes.count(), 2);
  EXPECT_EQ(remotes.shownIndex(), 1);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(role(1, Remotes::KeyRole), "remote-tab-1");
  EXPECT_EQ(role(1, Remotes::EndKeyRole), "remote-tab-end-1");
  EXPECT_EQ(role(1, Remotes::NameRole), "Cy");

  // Ending the front tab brings the home page.
  remotes.end(1);
  (*c->stopping)({});
  EXPECT_EQ(remotes.shownIndex(), -1);
  EXPECT_TRUE(remotes.fullScreen());

  // A session that ended by itself closes its tab; the last tab out leaves full screen.
  QSignalSpy counted(&remotes, &Remotes::countChanged);
  remotes.remove(c.get());  // a tab that is no longer open changes nothing
  EXPECT_EQ(counted.count(), 0);
  remotes.remove(b.get());
  EXPECT_EQ(remotes.count(), 0);
  EXPECT_FALSE(remotes.fullScreen());
  EXPECT_EQ(window.full_screen, std::vector<bool>({true, false}));
}

TEST_F(RemotesTest, OwnDevicesKeepTheirLastPictureEveryMinuteAndWhenEnded) {
  std::vector<std::pair<QString, std::uint32_t>> kept;
  remotes.setSnapshotKeeper([&](const QString& id, const api::PictureCopy& copy) { kept.emplace_back(id, copy.width); });
  auto code_join = open("Ann");
  EXPECT_FALSE(snapshots->active());  // a join by code has no device to keep a picture for

  auto own = open("Ben", displays({0}, 0), QString("dev-7"));
  ASSERT_EQ(snapshots->period, std::chrono::seconds(60));
  snapshots->fire();  // no picture yet: nothing is kept
  own->picture = api::PictureCopy{.width = 320, .height = 180, .rgba = std::vector<std::uint8_t>(320 * 180 * 4)};
  snapshots->fire();
  EXPECT_EQ(own->copies, std::vector<std::uint32_t>({320, 320}));
  EXPECT_TRUE(code_join->copies.empty());
  own->picture->width = 300;
  remotes.end(1);
  EXPECT_EQ(own->take().last(), "stop");
  EXPECT_EQ(kept, (std::vector<std::pair<QString, std::uint32_t>>{{"dev-7", 320}, {"dev-7", 300}}));
  (*own->stopping)({});
  EXPECT_FALSE(snapshots->active());
}

TEST(FrameSize, ReportsThePhysicalSizeOncePerChange) {
  struct Case {
    QSizeF offered;
    double ratio;
    QSize physical;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{801, 450}, 1.5, {1202, 675}},
           {{800, 450}, 1.0, {800, 450}},
           {{333.3, 187.4}, 2.0, {667, 375}},
           {{0, 0}, 1.5, {0, 0}},
       }) {
    EXPECT_EQ(physicalSize(c.offered, c.ratio), c.physical) << c.offered.width() << " x " << c.ratio;
  }
  std::vector<QSize> reported;
  PictureSizeReporter reporter([&](QSize size) { reported.push_back(size); });
  reporter.laidOut({801, 450}, 1.5);
  reporter.laidOut({801.2, 450.1}, 1.5);  // rounds to the same pair
  reporter.laidOut({800, 450}, 1.5);
  EXPECT_EQ(reported, std::vector<QSize>({{1202, 675}, {1200, 675}}));
}

}  // namespace
}  // namespace varno::app
