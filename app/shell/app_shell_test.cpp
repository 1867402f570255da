// The shell's account session over the core as built: it talks to the account service the environment names,
// and the next start of the program has read the stored sign-in before the first page is shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQuickImageProvider>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "account/http_account_api.h"
#include "account/testing/account_test_support.h"
#include "own_devices_fakes.h"
#include "shell/app_shell.h"
#include "viewer/testing/fake_joining_handle.h"

namespace varno::app {
namespace {

using test::call;

// Set in the program's own second run, to the folder the first run signed in with.
constexpr const char* second_start_dir = "VARNO_SHELL_TEST_SECOND_START";

void use_home(const QString& dir) {
  ::setenv("XDG_DATA_HOME", (dir + "/data").toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").toUtf8().constData(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.toUtf8().constData(), 1);
}

Endpoints test_endpoints() {
  return {.web_site = QStringLiteral("https://varno.example"), .signalling = QStringLiteral("wss://signal.test/v1")};
}

TEST(AppShellAccount, SignsInAtTheServiceOfTheEnvironmentAndTheNextStartBeginsSignedIn) {
  test::qt_app();
  QTemporaryDir dir;
  use_home(dir.path());
  fixture::AccountServer server;
  ::setenv("VARNO_ACCOUNT_URL", server.url().c_str(), 1);
  ::setenv("VARNO_TICKET_KEY", server.verifying_key().c_str(), 1);

  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  TextureRegistrar registrar;
  AppShell shell(store, {}, registrar, test_endpoints());
  AccountSession* account = shell.account();
  ASSERT_NE(account, nullptr);
  // The window gives its engine the own devices' pictures when it is made, before the start-up.
  std::unique_ptr<QQuickImageProvider> pictures(shell.makeSnapshotImages());
  shell.start(VARNO_BRIDGE_PATH);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.stage() != AppShell::Stage::Starting; }, 60000));
  ASSERT_TRUE(shell.ready()) << shell.failureDetail().toStdString();
  EXPECT_EQ(shell.account(), account);
  EXPECT_FALSE(account->signedIn());

  const auto challenge = call<OtpChallenge>([&](auto done) {
    account->requestOtp(OtpChannel::email, QStringLiteral("ann@example.com"), std::move(done));
  });
  ASSERT_TRUE(challenge);
  EXPECT_EQ(server.requests("requestOtp"), 1);
  const QString code = QString::fromStdString(server.last_code("ann@example.com"));
  ASSERT_TRUE(call<void>([&](auto done) { account->verifyOtp(challenge->otpId, code, std::move(done)); }));
  EXPECT_TRUE(account->signedIn());
  // The own devices follow the session from the start-up on: the sign-in makes this device describe itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("describeThisDevice") > 0; }, 60000));
  EXPECT_EQ(shell.unattended()->state(), Unattended::State::Off);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("data/VarNo/account.dat"))); },
                              60000));

  // An own device's session that ends leaves its last picture, made a JPEG by the core, on that device's card
  // and in the snapshots folder.
  HttpAccountApi laptop_api(QString::fromStdString(server.url()));
  test::NamedDevice laptop(QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows"));
  AccountSession laptop_session(laptop_api, laptop);
  const auto laptop_challenge = call<OtpChallenge>([&](auto done) {
    laptop_session.requestOtp(OtpChannel::email, QStringLiteral("ann@example.com"), std::move(done));
  });
  ASSERT_TRUE(laptop_challenge);
  const QString laptop_code = QString::fromStdString(server.last_code("ann@example.com"));
  ASSERT_TRUE(call<void>([&](auto done) { laptop_session.verifyOtp(laptop_challenge->otpId, laptop_code, std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { laptop_session.describeThisDevice(QStringLiteral("Office laptop"), std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { shell.myDevicesModel()->refresh(std::move(done)); }));
  DeviceCards& cards = *shell.myDevices();
  ASSERT_EQ(cards.rowCount(), 1);
  const QString laptop_id = cards.data(cards.index(0), DeviceCards::DeviceIdRole).toString();
  EXPECT_EQ(cards.data(cards.index(0), DeviceCards::SnapshotRole).toString(), QString());

  auto joining = std::make_shared<FakeJoiningHandle>();
  joining->picture = api::PictureCopy{.width = 64, .height = 40, .rgba = std::vector<std::uint8_t>(64 * 40 * 4, 0x80)};
  shell.remotes()->add({joining, true, laptop_id});
  shell.remotes()->end(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.myDevicesModel()->snapshotOf(laptop_id).has_value(); }, 60000));
  EXPECT_TRUE(shell.myDevicesModel()->snapshotOf(laptop_id)->startsWith("\xff\xd8"));  // a JPEG
  EXPECT_EQ(shell.remotes()->snapshotOf(laptop_id), shell.myDevicesModel()->snapshotAddressOf(laptop_id))
      << "the open remotes look up the address of what the own devices keep, for the request screen";
  const QString address = cards.data(cards.index(0), DeviceCards::SnapshotRole).toString();
  EXPECT_TRUE(address.startsWith("image://snapshots/"));
  QSize size;
  const QImage shown = pictures->requestImage(address.mid(QStringLiteral("image://snapshots/").size()), &size, {});
  EXPECT_FALSE(shown.isNull()) << "the card's picture is found from its address, by the provider made at the start";
  EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/snapshots/" +
                            FileSnapshotStore::fileName(laptop_id)));
  ASSERT_TRUE(joining->stopping);
  (*joining->stopping)({});
  EXPECT_EQ(shell.remotes()->count(), 0);

  // The core takes one start per process, so the next start is this program run again.
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(second_start_dir), dir.path());
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=AppShellAccount.SecondStartIsSignedInWhenReady")});
  ASSERT_TRUE(second.waitForFinished(180000));
  const QString output = QString::fromUtf8(second.readAll());
  EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(AppShellAccount, SecondStartIsSignedInWhenReady) {
  const QString dir = qEnvironmentVariable(second_start_dir);
  if (dir.isEmpty()) GTEST_SKIP() << "runs as the second start of the test above";
  test::qt_app();
  use_home(dir);
  QSettings store(dir + QStringLiteral("/settings.ini"), QSettings::IniFormat);
  TextureRegistrar registrar;
  AppShell shell(store, {}, registrar, test_endpoints());
  std::optional<bool> signed_in_when_ready;
  QObject::connect(&shell, &AppShell::stageChanged, [&] {
    if (shell.ready()) signed_in_when_ready = shell.account()->signedIn();
  });
  shell.start(VARNO_BRIDGE_PATH);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.stage() != AppShell::Stage::Starting; }, 60000));
  ASSERT_TRUE(shell.ready()) << shell.failureDetail().toStdString();
  EXPECT_EQ(signed_in_when_ready, true);
  EXPECT_TRUE(shell.account()->deviceKey());
}

}  // namespace
}  // namespace varno::app
