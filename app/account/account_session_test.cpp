// The account session against the test account service, on a clock the test holds still: when tokens are
// refreshed and by how many requests, what signs the session out, and what survives a restart.
#include "account/account_session.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

#include <atomic>

#include "account/testing/account_test_support.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using fixture::AccountFault;
using fixture::AccountServer;
using test::call;
using test::codeOf;

class AccountSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    server_.set_clock([this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_.load())); });
  }

  QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(now_.load(), Qt::UTC); }

  // A session on the test's clock over `device`.
  std::unique_ptr<AccountSession> session(test::MemoryDevice& device) {
    return std::make_unique<AccountSession>(api_, device, [this] { return now(); });
  }

  void signIn(AccountSession& s, const QString& destination = QStringLiteral("den@example.com")) {
    const auto challenge = call<OtpChallenge>([&](auto done) { s.requestOtp(OtpChannel::email, destination, std::move(done)); });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server_.last_code(destination.toStdString()));
    ASSERT_TRUE(call<void>([&](auto done) { s.verifyOtp(challenge->otpId, code, std::move(done)); }));
    ASSERT_TRUE(s.signedIn());
  }

  AccountResult<QString> token(AccountSession& s) {
    return call<QString>([&](auto done) { s.accessToken(std::move(done)); });
  }

  // 2026-12-15 10:00 UTC, held still.
  std::atomic<qint64> now_{1797328800000};
  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
};

TEST_F(AccountSessionTest, RefreshesATokenThatExpiresWithinAMinuteAndNoOther) {
  struct Case {
    std::chrono::seconds lifetime;
    int refreshes;
  };
  for (const auto& c : {Case{60s, 1}, Case{61s, 0}, Case{15min, 0}, Case{0s, 1}}) {
    SCOPED_TRACE(c.lifetime.count());
    server_.set_access_lifetime(c.lifetime);
    test::MemoryDevice device;
    auto s = session(device);
    signIn(*s);
    const QString before = s->tokens()->accessToken;
    const int refreshes = server_.requests("refresh");
    const auto got = token(*s);
    ASSERT_TRUE(got) << failureText(got.error()).toStdString();
    EXPECT_EQ(server_.requests("refresh") - refreshes, c.refreshes);
    EXPECT_EQ(*got == before, c.refreshes == 0);
    EXPECT_EQ(*got, s->tokens()->accessToken);
  }
}

TEST_F(AccountSessionTest, CallersThatArriveTogetherShareOneRefresh) {
  server_.set_access_lifetime(30s);
  auto s = session(device_);
  signIn(*s);
  const QString old = s->tokens()->accessToken;
  const int refreshes = server_.requests("refresh");
  std::vector<AccountResult<QString>> got;
  for (int i = 0; i < 3; ++i) s->accessToken([&got](AccountResult<QString> t) { got.push_back(std::move(t)); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, 60000));
  EXPECT_EQ(server_.requests("refresh") - refreshes, 1);
  for (const auto& t : got) {
    ASSERT_TRUE(t);
    EXPECT_NE(*t, old);
    EXPECT_EQ(*t, s->tokens()->accessToken);
  }
  // The stored secret holds the new tokens.
  EXPECT_NE(device_.secret->indexOf(s->tokens()->refreshToken), -1);
}

TEST_F(AccountSessionTest, AWaiterOfAnEarlierRefreshDoesNotEndTheNextOne) {
  // Every token expires within the minute, so every call refreshes: the first waiter's next call starts a second
  // refresh while the other waiters of the first are still to run; the last one's call must join it rather than
  // spend the same refresh token again.
  server_.set_access_lifetime(30s);
  auto s = session(device_);
  signIn(*s);
  const int refreshes = server_.requests("refresh");
  std::vector<AccountResult<QString>> got;
  const auto keep = [&got](AccountResult<QString> t) { got.push_back(std::move(t)); };
  s->accessToken([&](AccountResult<QString> t) {
    keep(std::move(t));
    s->accessToken(keep);
  });
  s->accessToken(keep);
  s->accessToken([&](AccountResult<QString> t) {
    keep(std::move(t));
    s->accessToken(keep);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 5; }, 60000));
  EXPECT_EQ(server_.requests("refresh") - refreshes, 2);
  for (const auto& t : got) EXPECT_TRUE(t) << failureText(t.error()).toStdString();
  EXPECT_TRUE(s->signedIn());
}

TEST_F(AccountSessionTest, AReusedRefreshTokenSignsOutAndDeletesTheSecret) {
  server_.set_access_lifetime(30s);
  auto s = session(device_);
  signIn(*s);
  // Someone else spends the refresh token first.
  ASSERT_TRUE(call<TokenPair>([&](auto done) { api_.refresh(s->tokens()->refreshToken, std::move(done)); }));
  QSignalSpy changed(s.get(), &AccountSession::changed);
  std::vector<AccountResult<QString>> got;
  for (int i = 0; i < 2; ++i) s->accessToken([&got](AccountResult<QString> t) { got.push_back(std::move(t)); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 60000));
  for (const auto& t : got) {
    ASSERT_FALSE(t);
    EXPECT_EQ(codeOf(t.error()), QStringLiteral("refresh_reused"));
  }
  EXPECT_FALSE(s->signedIn());
  EXPECT_EQ(s->signedOutReason(), QStringLiteral("refresh_reused"));
  EXPECT_EQ(s->deviceKey(), std::nullopt);
  EXPECT_EQ(device_.secret, std::nullopt);
  EXPECT_EQ(device_.deletes, 1);
  EXPECT_EQ(changed.count(), 1);
  const auto after = token(*s);
  ASSERT_FALSE(after);
  EXPECT_EQ(codeOf(after.error()), QStringLiteral("signed_out"));
}

TEST_F(AccountSessionTest, ARefreshThatCannotReachTheServiceKeepsTheSession) {
  server_.set_access_lifetime(30s);
  auto s = session(device_);
  signIn(*s);
  const TokenPair old = *s->tokens();
  server_.fail_next("refresh", {.kind = AccountFault::Kind::html, .status = 502});
  const auto failed = token(*s);
  ASSERT_FALSE(failed);
  EXPECT_EQ(codeOf(failed.error()), QStringLiteral("network"));
  EXPECT_TRUE(s->signedIn());
  EXPECT_EQ(s->tokens()->refreshToken, old.refreshToken);
  const auto next = token(*s);
  ASSERT_TRUE(next);
  EXPECT_NE(*next, old.accessToken);
}

TEST_F(AccountSessionTest, ARestartRestoresTheSignedInState) {
  auto first = session(device_);
  signIn(*first);
  const Json stored = Json::parse(device_.secret->toStdString());
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"access_token", "access_expires_at", "refresh_token", "device_key"}));
  EXPECT_EQ(stored["device_key"]["public"], first->deviceKey()->publicKey.toBase64().toStdString());

  auto second = session(device_);
  QSignalSpy changed(second.get(), &AccountSession::changed);
  test::await<bool>([&](auto done) { second->load([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_TRUE(second->signedIn());
  EXPECT_EQ(second->tokens()->accessToken, first->tokens()->accessToken);
  EXPECT_EQ(second->tokens()->accessExpiresAt, first->tokens()->accessExpiresAt);
  EXPECT_EQ(second->deviceKey()->privateKey, first->deviceKey()->privateKey);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(call<QList<MyDevice>>([&](auto done) { second->listDevices(std::move(done)); }));
}

TEST_F(AccountSessionTest, LoadStartsSignedOutOnWhatItCannotRead) {
  const QString tokens = QStringLiteral(
      R"({"access_token":"a","access_expires_at":"2026-12-15T11:00:00.000Z","refresh_token":"r")");
  struct Case {
    const char* name;
    std::optional<QString> secret;
    bool signedIn;
    int keysMade;
    int notices;
  };
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, false, 0, 0},
      {"not JSON", QStringLiteral("{nope"), false, 0, 0},
      {"no refresh token", QStringLiteral(R"({"access_token":"a","access_expires_at":"2026-12-15T11:00:00Z"})"), false, 0, 0},
      {"a malformed key", tokens + QStringLiteral(R"(,"device_key":{"private":"!!","public":"AAAA"}})"), false, 0, 0},
      {"no key pair", tokens + QStringLiteral("}"), true, 1, 1},
      {"a key pair", tokens + QStringLiteral(R"(,"device_key":{"private":"AAAA","public":"AQID"}})"), true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryDevice device;
    device.secret = c.secret;
    auto s = session(device);
    QSignalSpy changed(s.get(), &AccountSession::changed);
    test::await<bool>([&](auto done) { s->load([done = std::move(done)]() mutable { done(true); }); });
    EXPECT_EQ(s->signedIn(), c.signedIn);
    EXPECT_EQ(device.keysMade, c.keysMade);
    EXPECT_EQ(changed.count(), c.notices);
    EXPECT_EQ(device.deletes, 0) << "an unreadable secret stays where it is";
    EXPECT_EQ(device.writes, c.keysMade) << "a secret without a key pair is saved again with one";
    if (c.keysMade) {
      EXPECT_NE(device.secret->indexOf(QStringLiteral("\"device_key\"")), -1);
    }
  }
}

TEST_F(AccountSessionTest, SignedOutAnswersForgetTheSessionAndOtherFailuresDoNot) {
  struct Case {
    const char* name;
    AccountFault fault;
    const char* code;
    bool staysSignedIn;
  };
  const std::vector<Case> cases = {
      {"elsewhere", {.status = 401, .body = R"({"code":"signed_in_elsewhere"})"}, "signed_in_elsewhere", false},
      {"invalid token", {.status = 401, .body = R"({"code":"invalid_token"})"}, "invalid_token", false},
      {"plain 401", {.status = 401, .body = "{}"}, "http_401", true},
      {"network", {.kind = AccountFault::Kind::html, .status = 500}, "network", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryDevice device;
    auto s = session(device);
    signIn(*s);
    server_.fail_next("listDevices", c.fault);
    const auto devices = call<QList<MyDevice>>([&](auto done) { s->listDevices(std::move(done)); });
    ASSERT_FALSE(devices);
    EXPECT_EQ(codeOf(devices.error()), QString::fromLatin1(c.code));
    EXPECT_EQ(s->signedIn(), c.staysSignedIn);
    EXPECT_EQ(device.secret.has_value(), c.staysSignedIn);
    if (!c.staysSignedIn) {
      EXPECT_EQ(s->signedOutReason(), QString::fromLatin1(c.code));
    }
  }
}

// A request made before a sign-out and a new sign-in is answered "signed out" only once the new session runs: the
// answer speaks for the session that was, and the new one stays signed in.
TEST_F(AccountSessionTest, ALateSignedOutAnswerLeavesTheNextSessionSignedIn) {
  struct Case {
    const char* name;
    const char* operation;
    std::function<void(AccountSession&, AccountDone<void>)> ask;
  };
  const std::vector<Case> cases = {
      {"a guarded call", "listDevices",
       [](AccountSession& s, AccountDone<void> done) {
         s.listDevices([done = std::move(done)](AccountResult<QList<MyDevice>> r) mutable {
           done(r ? AccountResult<void>{} : std::unexpected(std::move(r.error())));
         });
       }},
      {"the account's details", "me",
       [](AccountSession& s, AccountDone<void> done) {
         s.loadInfo([done = std::move(done)](AccountResult<AccountInfo> r) mutable {
           done(r ? AccountResult<void>{} : std::unexpected(std::move(r.error())));
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryDevice device;
    auto s = session(device);
    signIn(*s);
    const std::optional<QString> stored = device.secret;
    server_.fail_next(c.operation, {.status = 401, .body = R"({"code":"signed_in_elsewhere"})"});
    std::optional<AccountResult<void>> answer;
    c.ask(*s, [&answer](AccountResult<void> r) { answer = std::move(r); });
    // Out and in again before the answer can come: both run without the event loop.
    s->forget(std::nullopt);
    device.secret = stored;
    s->load([] {});
    ASSERT_TRUE(s->signedIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    ASSERT_FALSE(*answer);
    EXPECT_EQ(codeOf(answer->error()), QStringLiteral("signed_in_elsewhere"));
    EXPECT_TRUE(s->signedIn());
    EXPECT_EQ(s->signedOutReason(), std::nullopt);
    EXPECT_TRUE(device.secret.has_value());
  }
}

TEST_F(AccountSessionTest, SignOutAlwaysForgetsAndDeleteAccountOnlyWhenTheServiceDid) {
  auto s = session(device_);
  signIn(*s);
  server_.fail_next("signOut", {.kind = AccountFault::Kind::html, .status = 503});
  test::await<bool>([&](auto done) { s->signOut([done = std::move(done)]() mutable { done(true); }); });
  EXPECT_FALSE(s->signedIn());
  EXPECT_EQ(s->signedOutReason(), std::nullopt);
  EXPECT_EQ(device_.secret, std::nullopt);

  signIn(*s);
  server_.fail_next("deleteAccount", {.status = 500, .body = "{}"});
  EXPECT_FALSE(call<void>([&](auto done) { s->deleteAccount(std::move(done)); }));
  EXPECT_TRUE(s->signedIn());
  EXPECT_TRUE(call<void>([&](auto done) { s->deleteAccount(std::move(done)); }));
  EXPECT_FALSE(s->signedIn());
  EXPECT_EQ(device_.secret, std::nullopt);
}

TEST_F(AccountSessionTest, ProfileOperationsKeepTheDetailsInStep) {
  auto s = session(device_);
  signIn(*s);
  EXPECT_TRUE(s->heardFromPending()) << "the account was just made";
  // Without details read, a staff badge is not even asked for.
  EXPECT_EQ(test::await<std::optional<QString>>([&](auto done) { s->staffBadge(QStringLiteral("j"), std::move(done)); }),
            std::nullopt);
  EXPECT_EQ(server_.requests("staffBadge"), 0);

  ASSERT_TRUE(call<void>([&](auto done) { s->setPhoto(QByteArray("jpeg"), std::move(done)); }));
  ASSERT_TRUE(call<AccountInfo>([&](auto done) { s->loadInfo(std::move(done)); }));
  EXPECT_EQ(s->photo(), QByteArray("jpeg"));
  EXPECT_EQ(server_.requests("photo"), 0) << "a photo already held is kept";
  ASSERT_TRUE(call<void>([&](auto done) { s->setDisplayName(QStringLiteral("Den"), std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { s->setShowPhoto(false, std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { s->setPhoto(std::nullopt, std::move(done)); }));
  EXPECT_EQ(s->info()->displayName, QStringLiteral("Den"));
  EXPECT_FALSE(s->info()->showPhoto);
  EXPECT_FALSE(s->info()->hasPhoto);
  EXPECT_EQ(s->photo(), std::nullopt);

  server_.make_staff("den@example.com", "Den of support");
  ASSERT_TRUE(call<AccountInfo>([&](auto done) { s->loadInfo(std::move(done)); }));
  const auto badge = test::await<std::optional<QString>>([&](auto done) { s->staffBadge(QStringLiteral("j"), std::move(done)); });
  EXPECT_TRUE(badge.has_value());

  // The answer goes once, and a failed one is not tried again.
  server_.fail_next("setHeardFrom", {.kind = AccountFault::Kind::html, .status = 502});
  s->answerHeardFrom(QStringLiteral("a friend"));
  EXPECT_FALSE(s->heardFromPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests("setHeardFrom") == 1; }, 60000));
  ASSERT_TRUE(call<QList<MyDevice>>([&](auto done) { s->listDevices(std::move(done)); }));
  EXPECT_EQ(server_.requests("setHeardFrom"), 1);
}

TEST_F(AccountSessionTest, DescribingThisDeviceNeedsAKeyPair) {
  auto s = session(device_);
  signIn(*s);
  ASSERT_TRUE(call<void>([&](auto done) { s->describeThisDevice(QStringLiteral("Desk"), std::move(done)); }));
  EXPECT_EQ(server_.requests("describeThisDevice"), 1);
  EXPECT_EQ(server_.received().back().body, R"({"name":"Desk","device_key":")" +
                                                s->deviceKey()->publicKey.toBase64().toStdString() + "\"}");

  // The core could not make a key pair: the session is signed in without one and describes nothing.
  test::MemoryDevice keyless;
  keyless.makesKeys = false;
  auto bare = session(keyless);
  signIn(*bare, QStringLiteral("ploy@example.com"));
  EXPECT_EQ(bare->deviceKey(), std::nullopt);
  ASSERT_TRUE(call<void>([&](auto done) { bare->describeThisDevice(QStringLiteral("Desk"), std::move(done)); }));
  EXPECT_EQ(server_.requests("describeThisDevice"), 1);
}

}  // namespace
}  // namespace varno::app
