// The update from afar on a share of one of the user's own devices: offered only with control and only for the
// version on offer here, carried out only for exactly that version, and not at all once the share has ended.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "private_temp.h"
#include "qt_test_app.h"
#include "sharing/share_flow.h"
#include "sharing_fakes.h"
#include "update/remote_update.h"
#include "update/testing/update_fakes.h"
#include "vnc/testing/vnc_fakes.h"

namespace varno::app {
namespace {

class RemoteUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_private_temp();
    server_.answer("/setup", {200, installer_});
    server_.answer("/updates.json",
                   {200, test::feed("1.0.5", server_.url("/setup"), QByteArray::number(installer_.size()))});
    updates_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates_.hasOffer(); }, 60000));
  }
  std::unique_ptr<ShareFlow> share(bool control) {
    auto flow = ShareFlow::approved(api_, clock_, false, control, sharing_, test::peer("Laptop"),
                                    api::ConnectionPath::direct);
    RemoteUpdate::follow(*flow, updates_);
    return flow;
  }
  void order(const QString& version) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sharing_->update_order); }, 60000));
    std::exchange(sharing_->update_order, nullptr)(version);
  }
  [[nodiscard]] static QStringList downloads() {
    return QDir::temp().entryList({QStringLiteral("varno-update-*")}, QDir::Dirs);
  }

  QApplication& app_ = test::qt_app();
  const QByteArray installer_ = QByteArray(50000, 'q');
  test::UpdateServer server_;
  test::HandAlarms alarms_;
  test::FakeUpdateSystem system_;
  UpdateWeb web_{server_.url("/updates.json"), {server_.authority()}};
  Updates updates_{QStringLiteral("1.0.4"), system_, web_, alarms_.maker()};
  test::FakeQuickShareApi api_;
  test::FakeClock clock_;
  std::shared_ptr<test::FakeSharing> sharing_ = std::make_shared<test::FakeSharing>();
};

TEST_F(RemoteUpdateTest, WithoutControlNothingIsOfferedOrTaken) {
  auto flow = share(false);
  QTest::qWait(50);
  EXPECT_TRUE(sharing_->offered.empty());
  EXPECT_FALSE(sharing_->update_order);
}

TEST_F(RemoteUpdateTest, AnOrderForAnotherVersionIsIgnoredAndTheOfferedOneIsInstalledQuietly) {
  auto flow = share(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sharing_->offered.empty(); }, 60000));
  EXPECT_EQ(sharing_->offered, (std::vector<QString>{"1.0.5"}));
  order("1.0.3");
  order("1.0.5");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !system_.handed_path.isEmpty(); }, 60000));
  EXPECT_EQ(sharing_->ended_for_update, 1);
  EXPECT_TRUE(system_.quiet);
  EXPECT_EQ(system_.handed, installer_);
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(system_.handed_path).path())) << "the download is removed";
}

TEST_F(RemoteUpdateTest, WithNothingToInstallFromAfarTheViewerIsOfferedNothing) {
  system_.from_afar = false;
  auto flow = share(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sharing_->offered.empty(); }, 60000));
  EXPECT_EQ(sharing_->offered, (std::vector<QString>{QString()}));
  order("1.0.5");
  QTest::qWait(50);
  EXPECT_EQ(sharing_->ended_for_update, 0);
}

TEST_F(RemoteUpdateTest, AnOrderThatMeetsTheShareEndingNeitherEndsItAgainNorInstalls) {
  const QStringList before = downloads();
  auto flow = share(true);
  order("1.0.5");
  flow->stop();
  EXPECT_EQ(flow->stage(), ShareFlow::Stage::Ended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests >= 2 && downloads() == before; }, 60000));
  QTest::qWait(50);
  EXPECT_EQ(sharing_->ended_for_update, 0);
  EXPECT_TRUE(system_.handed_path.isEmpty());
}

}  // namespace
}  // namespace varno::app
