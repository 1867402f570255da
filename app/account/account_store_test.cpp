// The account session over the core's secret store, through libvarno_bridge.so as built: the secret file is
// the user's alone and sealed, and a restart of the program finds the user signed in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "account/account_session.h"
#include "account/system_sign_in_device.h"
#include "unattended/unattended.h"
#include "account/testing/account_test_support.h"
#include "calllayer/core_lib.h"
#include "shell/qt_post_hook.h"

namespace varno::app {
namespace {

using test::call;

TEST(AccountStore, TheSecretFileIsPrivateARestartSignsBackInAndSigningOutEndsEntryWithoutApproval) {
  test::qt_app();
  QTemporaryDir dir;
  ::setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8().constData(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData(), 1);
  const auto started = test::await<bool>([](auto done) {
    CoreLib::get().init({.library = VARNO_BRIDGE_PATH, .post = qt_post_hook(), .signalling_url = "wss://signal.test/v1"},
                        [done = std::move(done)](std::expected<void, std::string> r) mutable { done(r.has_value()); });
  });
  ASSERT_TRUE(started);

  fixture::AccountServer server;
  HttpAccountApi api(QString::fromStdString(server.url()));
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  SystemSignInDevice device(store);
  const QString file = dir.filePath(QStringLiteral("data/VarNo/account.dat"));

  TokenPair tokens;
  QByteArray publicKey;
  {
    AccountSession first(api, device);
    const auto challenge = call<OtpChallenge>([&](auto done) {
      first.requestOtp(OtpChannel::phone, QStringLiteral("+66812345678"), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server.last_code("+66812345678"));
    ASSERT_TRUE(call<void>([&](auto done) { first.verifyOtp(challenge->otpId, code, std::move(done)); }));
    ASSERT_TRUE(first.deviceKey());
    EXPECT_EQ(first.deviceKey()->publicKey.size(), 32);
    tokens = *first.tokens();
    publicKey = first.deviceKey()->publicKey;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 60000));
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.toUtf8().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  QFile sealed(file);
  ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
  EXPECT_FALSE(sealed.readAll().contains(tokens.refreshToken.toUtf8())) << "the tokens are not stored in the clear";

  AccountSession second(api, device);
  test::await<bool>([&](auto done) { second.load([done = std::move(done)]() mutable { done(true); }); });
  ASSERT_TRUE(second.signedIn());
  EXPECT_EQ(second.tokens()->refreshToken, tokens.refreshToken);
  EXPECT_EQ(second.deviceKey()->publicKey, publicKey);
  EXPECT_TRUE(call<QList<MyDevice>>([&](auto done) { second.listDevices(std::move(done)); }));

  // Entering without approval through the core: the program starts at sign-in exactly while it is on, and
  // signing out turns it off.
  SystemUnattendedCore core{QStringLiteral("https://varno.example")};
  Unattended unattended(second, core);
  test::await<bool>([&](auto done) { unattended.start([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_EQ(unattended.state(), Unattended::State::Off);
  const auto on = test::await<std::expected<void, TurnOnFailure>>([&](auto done) {
    unattended.turnOn(QStringLiteral("Plum-Kettle-83-Harbour"), {}, std::move(done));
  });
  ASSERT_TRUE(on);
  EXPECT_EQ(unattended.state(), Unattended::State::On);
  const QString autostart = dir.filePath(QStringLiteral("config/autostart/varno.desktop"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autostart); }, 60000));

  test::await<bool>([&](auto done) { second.signOut([done = std::move(done)]() mutable { done(true); }); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(file); }, 60000));
  EXPECT_EQ(unattended.state(), Unattended::State::Off);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(autostart); }, 60000));
  EXPECT_EQ(test::await<api::UnattendedState>([&](auto done) { core.state(std::move(done)); }), api::UnattendedState::off);
}

}  // namespace
}  // namespace varno::app
