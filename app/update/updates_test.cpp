// Update checks and installs against a local https feed whose certificate authority the test makes, with the
// core's side (the way, the installer check and start) played by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "private_temp.h"
#include "qt_test_app.h"
#include "update/testing/update_fakes.h"
#include "update/updates.h"
#include "varno/platform/local_pipes.h"
#include "vnc/testing/vnc_fakes.h"

namespace varno::app {
namespace {

class UpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_private_temp();
    language_.choose(LanguageSetting::Language::En);
  }

  std::unique_ptr<Updates> started(const QString& feedAddress) {
    web_ = std::make_unique<UpdateWeb>(feedAddress, QList<QSslCertificate>{server_.authority()});
    auto updates = std::make_unique<Updates>(QStringLiteral("1.0.4"), system_, *web_, alarms_.maker());
    updates->start();
    return updates;
  }
  // Waits for the feed read that `act` starts to be answered.
  void settle(const std::function<void()>& act) {
    const int before = server_.requests;
    act();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests > before; }, 60000));
  }
  void install(Updates& updates) {
    updates.install();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates.busy(); }, 60000));
  }

  QApplication& app_ = test::qt_app();
  QTemporaryDir dir_;
  QSettings store_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language_{store_};
  AppTexts texts_{language_, [] { return QStringList{"en"}; }};
  test::UpdateServer server_;
  test::HandAlarms alarms_;
  test::FakeUpdateSystem system_;
  std::unique_ptr<UpdateWeb> web_;
};

TEST_F(UpdatesTest, AnOfferGoesWithA404AndStaysWhenTheFeedCannotBeReached) {
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3")});
  auto updates = started(server_.url("/updates.json"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->hasOffer(); }, 60000));
  EXPECT_EQ(updates->version(), "1.0.5");
  ASSERT_EQ(alarms_.alarms.size(), 1u);
  EXPECT_EQ(alarms_.alarms[0]->period, std::chrono::hours(6));

  server_.answer("/updates.json", {404, "gone"});
  QSignalSpy changed(updates.get(), &Updates::changed);
  alarms_.fireAll();
  ASSERT_TRUE(changed.wait(60000));
  EXPECT_FALSE(updates->hasOffer());

  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3")});
  alarms_.fireAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->hasOffer(); }, 60000));
  server_.close();
  alarms_.fireAll();
  QTest::qWait(200);
  EXPECT_FALSE(changed.wait(2000));
  EXPECT_TRUE(updates->hasOffer()) << "an unreachable feed keeps the offer";
}

TEST_F(UpdatesTest, EntriesThatAreNotWholeGiveNoOffer) {
  struct Case {
    const char* name;
    QByteArray body;
  };
  const QString https = server_.url("/setup");
  for (const Case& c : std::initializer_list<Case>{
           {"an http entry", test::feed("1.0.5", "http://127.0.0.1/setup", "3")},
           {"bytes as text", test::feed("1.0.5", https, "\"3\"")},
           {"not newer", test::feed("1.0.4+9", https, "3")},
           {"another platform's entry", test::feed("1.0.5", https, "3", "windows")},
           {"missing signature", R"({"files":{"windows_setup":{"version":"1.0.5","url":"https://a.b/c","bytes":3,"sha256":"ab"}}})"},
       }) {
    server_.answer("/updates.json", {200, c.body});
    auto updates = started(server_.url("/updates.json"));
    const int before = server_.requests;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests > before; }, 60000)) << c.name;
    QTest::qWait(100);
    EXPECT_FALSE(updates->hasOffer()) << c.name;
  }
}

TEST_F(UpdatesTest, AFeedAtAnHttpAddressOffersNothing) {
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3")});
  auto updates = started(server_.url("/updates.json").replace("https:", "http:"));
  QTest::qWait(200);
  EXPECT_FALSE(updates->hasOffer());
  EXPECT_EQ(server_.requests, 0);
}

// Only the system's authorities are trusted unless VARNO_UPDATE_AUTHORITY names a file of further ones.
TEST_F(UpdatesTest, AnAuthorityOfTheTestsOwnIsTrustedOnlyWhenNamed) {
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3")});
  QFile pem(dir_.filePath("authority.pem"));
  ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
  pem.write(server_.authority().toPem());
  pem.close();
  struct Case {
    const char* name;
    std::optional<QString> set;
    bool trusted;
  };
  for (const auto& c : {Case{"unset", std::nullopt, false}, Case{"empty", QString(), false},
                        Case{"a missing file", dir_.filePath("missing.pem"), false},
                        Case{"the test's authority", pem.fileName(), true}}) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      qputenv("VARNO_UPDATE_AUTHORITY", c.set->toLocal8Bit());
    } else {
      qunsetenv("VARNO_UPDATE_AUTHORITY");
    }
    UpdateWeb web(server_.url("/updates.json"), updateAuthoritiesFromEnvironment());
    std::optional<FeedRead> read;
    web.readFeed([&](FeedRead r) { read = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 60000));
    EXPECT_EQ(read->answered, c.trusted);
    EXPECT_EQ(read->feed.has_value(), c.trusted);
  }
  qunsetenv("VARNO_UPDATE_AUTHORITY");
}

// The feed is a small file from the feed's own site: one too large or handed over by another site is no answer at
// all, which keeps whatever the program holds.
TEST_F(UpdatesTest, AFeedTooLargeOrRedirectedOffTheSiteIsNoAnswer) {
  test::UpdateServer elsewhere("localhost"), other_port;
  elsewhere.answer("/updates.json", {200, test::feed("1.0.5", elsewhere.url("/setup"), "3")});
  other_port.answer("/updates.json", {200, test::feed("1.0.5", other_port.url("/setup"), "3")});
  const QByteArray feed = test::feed("1.0.5", server_.url("/setup"), "3");
  const auto padded = [&](qint64 size) { return feed + QByteArray(size - feed.size(), ' '); };
  struct Case {
    const char* name;
    test::UpdateServer::Answer answer;
    bool answered;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a feed at the size limit", {200, padded(max_feed_bytes)}, true},
           {"a feed one byte over it", {200, padded(max_feed_bytes + 1)}, false},
           {"a redirect within the site", {302, "", server_.url("/moved.json").toUtf8()}, true},
           {"a redirect to http", {302, "", server_.url("/moved.json").replace("https:", "http:").toUtf8()}, false},
           {"a redirect to another host", {302, "", elsewhere.url("/updates.json").toUtf8()}, false},
           {"a redirect to another port", {302, "", other_port.url("/updates.json").toUtf8()}, false},
       }) {
    SCOPED_TRACE(c.name);
    server_.answer("/updates.json", c.answer);
    server_.answer("/moved.json", {200, feed});
    UpdateWeb web(server_.url("/updates.json"), {server_.authority(), elsewhere.authority(), other_port.authority()});
    std::optional<FeedRead> read;
    web.readFeed([&](FeedRead r) { read = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 60000));
    EXPECT_EQ(read->answered, c.answered);
    EXPECT_EQ(read->feed.has_value(), c.answered);
  }
  EXPECT_EQ(elsewhere.requests + other_port.requests, 0);
}

// The feed's time limit runs on the alarm the test fires: a feed that sends a byte now and then, always just in
// time for the connection's own limit, ends there with no answer.
TEST_F(UpdatesTest, AFeedThatTricklesEndsAtTheTimeLimit) {
  const QByteArray feed = test::feed("1.0.5", server_.url("/setup"), "3");
  server_.answer("/updates.json", {.status = 200, .body = feed + QByteArray(4000, ' '), .trickles = true});
  test::HandAlarms limits;
  UpdateWeb web(server_.url("/updates.json"), {server_.authority()}, limits.maker());
  std::optional<FeedRead> read;
  web.readFeed([&](FeedRead r) { read = std::move(r); });
  ASSERT_EQ(limits.alarms.size(), 1u);
  EXPECT_EQ(limits.alarms[0]->period, feed_time_limit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests > 0; }, 60000));
  EXPECT_FALSE(read.has_value());
  limits.fireAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 60000));
  EXPECT_FALSE(read->answered);
  EXPECT_FALSE(read->feed.has_value());
}

TEST_F(UpdatesTest, AnInstallerThatTricklesEndsAtItsTimeLimit) {
  const QByteArray installer(3000, 'x');
  server_.answer("/setup", {.status = 200, .body = installer, .trickles = true});
  test::HandAlarms limits;
  UpdateWeb web(server_.url("/updates.json"), {server_.authority()}, limits.maker());
  const QStringList before = QDir::temp().entryList({"varno-update-*"}, QDir::Dirs);
  const UpdateOffer offer{.version = "1.0.5", .url = server_.url("/setup"), .bytes = std::uint64_t(installer.size())};
  std::optional<std::expected<DownloadedInstaller, UpdateFailure>> got;
  double progress = 0;
  web.download(offer, [&](double share) { progress = share; }, [&](auto result) { got = std::move(result); });
  ASSERT_EQ(limits.alarms.size(), 1u);
  EXPECT_EQ(limits.alarms[0]->period, installer_time_limit(offer.bytes));
  // Some of it arrives, and the download waits on for more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress > 0; }, 60000));
  EXPECT_FALSE(got.has_value());
  limits.fireAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60000));
  ASSERT_FALSE(got->has_value());
  EXPECT_EQ(got->error(), UpdateFailure::download);
  EXPECT_EQ(QDir::temp().entryList({"varno-update-*"}, QDir::Dirs), before) << "its folder is removed";
}

// Quitting ends the download the moment the program's UpdateWeb goes: its folder goes with it, and no answer is
// given to an owner that has gone first.
TEST_F(UpdatesTest, QuittingDuringADownloadLeavesNoFolderBehind) {
  const QByteArray installer(3000, 'x');
  server_.answer("/setup", {.status = 200, .body = installer, .trickles = true});
  test::HandAlarms limits;
  auto web = std::make_unique<UpdateWeb>(server_.url("/updates.json"), QList<QSslCertificate>{server_.authority()},
                                         limits.maker());
  const QStringList before = QDir::temp().entryList({"varno-update-*"}, QDir::Dirs);
  const UpdateOffer offer{.version = "1.0.5", .url = server_.url("/setup"), .bytes = std::uint64_t(installer.size())};
  bool answered = false;
  double progress = 0;
  web->download(offer, [&](double share) { progress = share; }, [&](auto) { answered = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress > 0; }, 60000));
  EXPECT_NE(QDir::temp().entryList({"varno-update-*"}, QDir::Dirs), before);
  web.reset();
  EXPECT_EQ(QDir::temp().entryList({"varno-update-*"}, QDir::Dirs), before) << "its folder is removed";
  QTest::qWait(50);
  EXPECT_FALSE(answered);
}

// The service takes installers of up to 256 MiB: an offer announcing more is refused before anything is fetched or
// any folder made, and its size makes no time limit; one of exactly that size is fetched, within the limit of
// that size.
TEST_F(UpdatesTest, AnInstallerLargerThanTheServiceTakesIsNeverFetched) {
  using namespace std::chrono_literals;
  const QByteArray installer(3000, 'x');
  server_.answer("/setup", {200, installer});
  struct Case {
    const char* name;
    std::uint64_t bytes;
    bool fetched;
  };
  for (const auto& c : {Case{"one byte more", std::uint64_t{platform::max_installer_bytes} + 1, false},
                        Case{"100 GiB", std::uint64_t{100} << 30, false},
                        Case{"the largest number", std::numeric_limits<std::uint64_t>::max(), false},
                        Case{"the largest the service takes", platform::max_installer_bytes, true}}) {
    SCOPED_TRACE(c.name);
    test::HandAlarms limits;
    UpdateWeb web(server_.url("/updates.json"), {server_.authority()}, limits.maker());
    const QStringList before = QDir::temp().entryList({"varno-update-*"}, QDir::Dirs);
    const int requests = server_.requests;
    const UpdateOffer offer{.version = "1.0.5", .url = server_.url("/setup"), .bytes = c.bytes};
    std::optional<std::expected<DownloadedInstaller, UpdateFailure>> got;
    web.download(offer, [](double) {}, [&](auto result) { got = std::move(result); });
    if (!c.fetched) {
      ASSERT_TRUE(got.has_value()) << "refused at once";
      ASSERT_FALSE(got->has_value());
      EXPECT_EQ(got->error(), UpdateFailure::notGenuine);
      EXPECT_TRUE(limits.alarms.empty());
      EXPECT_EQ(QDir::temp().entryList({"varno-update-*"}, QDir::Dirs), before);
      QTest::qWait(50);
      EXPECT_EQ(server_.requests, requests);
      continue;
    }
    ASSERT_EQ(limits.alarms.size(), 1u);
    EXPECT_EQ(limits.alarms[0]->period, 120s + 4096s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60000));
    EXPECT_EQ(server_.requests, requests + 1);
    ASSERT_TRUE(got->has_value()) << "a short body is the core's to refuse";
    removeDownload(**got);
  }
}

TEST(UpdateLimits, AnInstallerHasTwoMinutesAndItsSizeAtASlowLinesPace) {
  using namespace std::chrono_literals;
  EXPECT_EQ(installer_time_limit(0), 120s);
  EXPECT_EQ(installer_time_limit(64 * 1024 * 60), 180s);
  EXPECT_EQ(installer_time_limit(std::uint64_t{256} << 20), 120s + 4096s);
  // No more than the largest installer the service takes: 100 GiB would have been 19 days.
  EXPECT_EQ(installer_time_limit(std::uint64_t{100} << 30), 120s + 4096s);
  EXPECT_EQ(installer_time_limit(std::numeric_limits<std::uint64_t>::max()), 120s + 4096s);
}

TEST_F(UpdatesTest, TheSameVersionReadAgainKeepsTheBannerClosedANewerOneBringsItBack) {
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3")});
  auto updates = started(server_.url("/updates.json"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->hasOffer(); }, 60000));
  updates->close();
  settle([&] { alarms_.fireAll(); });
  QTest::qWait(100);
  EXPECT_TRUE(updates->closed());
  server_.answer("/updates.json", {200, test::feed("1.1.0", server_.url("/setup"), "3")});
  alarms_.fireAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->version() == "1.1.0"; }, 60000));
  EXPECT_FALSE(updates->closed());
}

TEST_F(UpdatesTest, OneByteMoreThanAnnouncedIsNotGenuineAndNothingIsLeftBehind) {
  const QByteArray installer(200000, 'x');
  server_.answer("/setup", {200, installer + "y"});
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), QByteArray::number(installer.size()))});
  auto updates = started(server_.url("/updates.json"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->hasOffer(); }, 60000));
  const QStringList before = QDir::temp().entryList({"varno-update-*"}, QDir::Dirs);
  double most = 0;
  QObject::connect(updates.get(), &Updates::changed, [&] { most = std::max(most, updates->progressShown()); });
  install(*updates);
  EXPECT_EQ(updates->failure(), UpdateFailure::notGenuine);
  EXPECT_TRUE(system_.handed_path.isEmpty()) << "the core is never handed it";
  EXPECT_LE(most, 1.0);
  EXPECT_EQ(QDir::temp().entryList({"varno-update-*"}, QDir::Dirs), before);
  EXPECT_EQ(updates->note(), "This file is not signed by VarNo, so it was not installed.");
}

TEST_F(UpdatesTest, TheInstallerIsHandedOverWholeAndRemovedWhetherItStartedOrWasRefused) {
  const QByteArray installer(300000, 'z');
  server_.answer("/setup", {200, installer});
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), QByteArray::number(installer.size()))});
  auto updates = started(server_.url("/updates.json"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->hasOffer(); }, 60000));
  for (const auto outcome : {std::optional(UpdateFailure::notGenuine), std::optional<UpdateFailure>()}) {
    system_.outcome = outcome;
    install(*updates);
    EXPECT_EQ(system_.handed, installer);
    EXPECT_FALSE(system_.quiet);
    EXPECT_TRUE(system_.handed_path.endsWith("/VarNo-Setup.exe"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(system_.handed_path).path())) << "the download is removed";
    EXPECT_EQ(updates->failure(), outcome);
    EXPECT_EQ(updates->started(), !outcome);
  }
  EXPECT_EQ(updates->note(), "Installing. VarNo will close and open again by itself.");
}

TEST_F(UpdatesTest, NoWayReadsNoFeedAndTheDownloadPageOpensTheBrowser) {
  system_.chosen = UpdateWay::none;
  auto none = started(server_.url("/updates.json"));
  QTest::qWait(100);
  EXPECT_EQ(server_.requests, 0);
  EXPECT_TRUE(alarms_.alarms.empty());

  system_.chosen = UpdateWay::downloadPage;
  server_.answer("/updates.json", {200, test::feed("1.0.5", server_.url("/setup"), "3", "windows")});
  auto page = started(server_.url("/updates.json"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasOffer(); }, 60000));
  EXPECT_TRUE(page->downloadPage());
  page->install();
  EXPECT_EQ(system_.pages_opened, 1);
  EXPECT_FALSE(page->installing());
  EXPECT_EQ(page->note(), QString());
}

TEST_F(UpdatesTest, TheBannerNotes) {
  struct Case {
    std::optional<UpdateFailure> failure;
    std::optional<double> progress;
    bool installing;
    const char* note;
  };
  for (const Case& c : std::initializer_list<Case>{
           {UpdateFailure::download, 0.5, false, "The download did not finish. Try again."},
           {UpdateFailure::notStarted, std::nullopt, false, "The update did not start. Try again."},
           {std::nullopt, 0.0, false, "Downloading… 0%"},
           {std::nullopt, 0.125, false, "Downloading… 13%"},
           {std::nullopt, 0.994, false, "Downloading… 99%"},
           {std::nullopt, 1.0, true, "Downloading… 100%"},
           {std::nullopt, std::nullopt, true, "Installing. VarNo will close and open again by itself."},
           {std::nullopt, std::nullopt, false, ""},
       }) {
    EXPECT_EQ(updateNote(c.failure, c.progress, c.installing), QString::fromUtf8(c.note)) << c.note;
  }
}

TEST(UpdateVersions, OnlyThreeNumbersCompare) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1.0.10", "1.0.9", true},
           {"1.1.0+7", "1.0.4", true},
           {"1.0.4+2", "1.0.4", false},
           {"1.0.3", "1.0.4", false},
           {"1.1", "1.0.0", false},
           {"1.2.0-beta", "1.0.0", false},
           {"2.0.0", "1.2", false},
       }) {
    EXPECT_EQ(isNewerVersion(c.candidate, c.current), c.newer) << c.candidate << " " << c.current;
  }
}

}  // namespace
}  // namespace varno::app
