// Entering without approval, over a core that records what it is asked and the test account service: the state
// at start, turning on and off, and what the account's session does to it.
#include "unattended/unattended.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "account/testing/account_test_support.h"
#include "unattended_fakes.h"

namespace varno::app {
namespace {

using fixture::AccountFault;
using fixture::AccountServer;
using test::call;
using test::codeOf;

using FakeCore = test::FakeUnattendedCore;

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }

  void signIn() {
    const auto challenge = call<OtpChallenge>([&](auto done) {
      session_.requestOtp(OtpChannel::email, QStringLiteral("den@example.com"), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server_.last_code("den@example.com"));
    ASSERT_TRUE(call<void>([&](auto done) { session_.verifyOtp(challenge->otpId, code, std::move(done)); }));
  }
  void start(Unattended& model) {
    test::await<bool>([&](auto done) { model.start([done = std::move(done)]() mutable { done(true); }); });
  }
  // This device's kind of entry as the service lists it.
  std::optional<QString> registered() {
    const auto devices = call<QList<MyDevice>>([&](auto done) { session_.listDevices(std::move(done)); });
    EXPECT_TRUE(devices);
    for (const auto& d : devices.value_or(QList<MyDevice>{}))
      if (d.thisDevice) return d.unattended;
    return std::nullopt;
  }
  std::expected<void, TurnOnFailure> turnOn(Unattended& model, const QString& password) {
    return test::await<std::expected<void, TurnOnFailure>>(
        [&](auto done) { model.turnOn(password, {}, std::move(done)); });
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  AccountSession session_{api_, device_};
  FakeCore core_;
};

TEST_F(UnattendedTest, StartTakesTheStoredStateAndSquaresItWithTheService) {
  using S = api::UnattendedState;
  struct Case {
    const char* name;
    bool signedIn;
    S stored;
    std::optional<QString> registered;  // on the service before start
    Unattended::State state;
    int clears;
    std::vector<bool> running;
  };
  const std::vector<Case> cases = {
      {"signed out with a password left", false, S::on, std::nullopt, Unattended::State::Off, 1, {false}},
      {"on and registered", true, S::on, QStringLiteral("password"), Unattended::State::On, 0, {true}},
      {"on but no longer registered", true, S::on, std::nullopt, Unattended::State::Off, 1, {true, false}},
      {"outdated", true, S::outdated, QStringLiteral("password"), Unattended::State::Outdated, 0, {false}},
      {"off", true, S::off, std::nullopt, Unattended::State::Off, 0, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryDevice device;
    AccountSession session(api_, device);
    if (c.signedIn) {
      const auto pair = test::signIn(server_, api_, QStringLiteral("den@example.com"), device.details());
      device.secret = QString::fromStdString(pair.toJson().dump());
      test::await<bool>([&](auto done) { session.load([done = std::move(done)]() mutable { done(true); }); });
      ASSERT_TRUE(call<void>([&](auto done) { session.setUnattended(c.registered, std::move(done)); }));
    }
    FakeCore core;
    core.stored = c.stored;
    Unattended model(session, core);
    const int listings = server_.requests("listDevices");
    start(model);
    if (c.stored == S::on && c.signedIn) {
      // The check against the service runs after start; it is done once the list has been read.
      ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests("listDevices") > listings; }, 60000));
      ASSERT_TRUE(QTest::qWaitFor([&] { return core.running.size() == c.running.size(); }, 60000));
    }
    EXPECT_EQ(model.state(), c.state);
    EXPECT_EQ(core.clears, c.clears);
    EXPECT_EQ(core.running, c.running);
    if (c.stored == S::outdated) {
      EXPECT_EQ(server_.received().back().body, R"({"kind":null})");
    }
  }
}

TEST_F(UnattendedTest, TurningOnStoresThenRegistersAndRollsBackWhenTheServiceRefuses) {
  signIn();
  Unattended model(session_, core_);
  start(model);
  QSignalSpy changed(&model, &Unattended::stateChanged);

  const auto refused = turnOn(model, QStringLiteral("short"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::get<api::UnattendedSetFailure>(refused.error()), api::UnattendedSetFailure::tooShort);
  EXPECT_EQ(server_.requests("setUnattended"), 0);
  EXPECT_EQ(changed.count(), 0);

  server_.fail_next("setUnattended", {.status = 409, .body = R"({"code":"totp_not_enrolled"})"});
  const auto rolledBack = turnOn(model, QStringLiteral("a long enough password"));
  ASSERT_FALSE(rolledBack);
  EXPECT_EQ(codeOf(std::get<AccountFailure>(rolledBack.error())), QStringLiteral("totp_not_enrolled"));
  EXPECT_EQ(model.state(), Unattended::State::Off);
  EXPECT_EQ(core_.stored, api::UnattendedState::off);
  EXPECT_EQ(core_.clears, 1);

  ASSERT_TRUE(turnOn(model, QStringLiteral("a long enough password")));
  EXPECT_EQ(model.state(), Unattended::State::On);
  EXPECT_EQ(registered(), QStringLiteral("password"));
  EXPECT_EQ(core_.running.back(), true);

  // Off here even when the service cannot be told.
  server_.fail_next("setUnattended", {.kind = AccountFault::Kind::html, .status = 502});
  const auto off = call<void>([&](auto done) { model.turnOff(std::move(done)); });
  ASSERT_FALSE(off);
  EXPECT_EQ(codeOf(off.error()), QStringLiteral("network"));
  EXPECT_EQ(model.state(), Unattended::State::Off);
  EXPECT_EQ(core_.stored, api::UnattendedState::off);
  EXPECT_EQ(core_.running.back(), false);
}

TEST_F(UnattendedTest, SigningOutOrANoticeFromElsewhereTurnsItOff) {
  signIn();
  Unattended model(session_, core_);
  start(model);
  ASSERT_TRUE(turnOn(model, QStringLiteral("a long enough password")));
  test::await<bool>([&](auto done) { model.turnedOffElsewhere([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_EQ(model.state(), Unattended::State::Off);
  EXPECT_EQ(core_.clears, 1);

  ASSERT_TRUE(turnOn(model, QStringLiteral("a long enough password")));
  test::await<bool>([&](auto done) { session_.signOut([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_EQ(model.state(), Unattended::State::Off);
  EXPECT_EQ(core_.clears, 2);
  EXPECT_EQ(core_.running, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(UnattendedTest, WordsToAvoidAreTheAccountsNameLabelsAndThisDevicesName) {
  signIn();
  ASSERT_TRUE(call<void>([&](auto done) { session_.setDisplayName(QStringLiteral("Den Somchai"), std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { session_.describeThisDevice(QStringLiteral("Den's desk"), std::move(done)); }));
  ASSERT_TRUE(call<AccountInfo>([&](auto done) { session_.loadInfo(std::move(done)); }));
  Unattended model(session_, core_);
  const auto words = test::await<QStringList>([&](auto done) { model.wordsToAvoid(std::move(done)); });
  EXPECT_EQ(words, (QStringList{QStringLiteral("Den Somchai"), QStringLiteral("den@example.com"), QStringLiteral("Den's desk")}));
}

TEST(ClipboardOnEntry, IsSharedUntilTheUserSaysOtherwise) {
  test::qt_app();
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  EXPECT_TRUE(clipboardOnEntry(store));
  setClipboardOnEntry(store, false);
  EXPECT_FALSE(clipboardOnEntry(store));
}

}  // namespace
}  // namespace varno::app
