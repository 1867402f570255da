// The account client against the test account service: every operation's request as the service sees it, and
// how answers and failures of the service, the network and the transport come back.
#include "account/http_account_api.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "access-token/access_token.h"
#include "account/testing/account_test_support.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using fixture::AccountFault;
using fixture::AccountServer;
using test::call;
using test::codeOf;

const QString weird = QStringLiteral("a/b c");  // an id holding "/" and a space

class HttpAccountApiTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }

  // The last request the server saw.
  fixture::AccountRequest last() const {
    const auto all = server_.received();
    if (all.empty()) throw std::runtime_error("no request");
    return all.back();
  }
  QString signedIn() {
    return test::signIn(server_, api_, QStringLiteral("den@example.com"), device_.details()).accessToken;
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
};

TEST_F(HttpAccountApiTest, EveryOperationSendsItsMethodPathHeadersAndBody) {
  const QString token = signedIn();
  using Run = std::function<void(HttpAccountApi&, const QString&, AccountDone<void>)>;
  // Each run ignores its answer: what counts here is the request.
  const auto any = [](AccountDone<void> done) {
    return [done = std::make_shared<AccountDone<void>>(std::move(done))](auto) { (*done)({}); };
  };
  struct Row {
    const char* operation;
    Run run;
    const char* method;
    const char* target;
    const char* body;  // null: no body and no content type
    bool token;
  };
  const DeviceDetails details = device_.details();
  const std::string device_json = R"({"device_id":"0123456789abcdef0123456789abcdef","platform":"linux",)"
                                  R"("app_version":"1.0.4","time_zone":"Asia/Bangkok"})";
  const std::string verify_body = R"({"otp_id":"otp-1","code":"123456","device":)" + device_json + "}";
  const std::string finish_body =
      R"({"attempt_id":"at-1","code":"c0de","code_verifier":"ver","device":)" + device_json + "}";
  const std::vector<Row> rows = {
      {"signInMethods", [&](auto& a, auto&, auto d) { a.signInMethods(any(std::move(d))); }, "GET", "/v1/auth/methods",
       nullptr, false},
      {"requestOtp", [&](auto& a, auto&, auto d) { a.requestOtp(OtpChannel::phone, QStringLiteral("  +66 81 234 5678 "), any(std::move(d))); },
       "POST", "/v1/auth/otp/request", R"({"channel":"phone","destination":"+66 81 234 5678"})", false},
      {"verifyOtp", [&](auto& a, auto&, auto d) { a.verifyOtp(QStringLiteral("otp-1"), QStringLiteral("123456"), details, any(std::move(d))); },
       "POST", "/v1/auth/otp/verify", verify_body.c_str(), false},
      {"startBrowserSignIn", [&](auto& a, auto&, auto d) { a.startBrowserSignIn(BrowserProvider::line, QStringLiteral("chal"), 45123, any(std::move(d))); },
       "POST", "/v1/auth/web/start", R"({"provider":"line","code_challenge":"chal","return_to":"loopback","port":45123})", false},
      {"startBrowserSignIn", [&](auto& a, auto&, auto d) { a.startBrowserSignIn(BrowserProvider::google, QStringLiteral("chal"), std::nullopt, any(std::move(d))); },
       "POST", "/v1/auth/web/start", R"({"provider":"google","code_challenge":"chal","return_to":"app"})", false},
      {"finishBrowserSignIn", [&](auto& a, auto&, auto d) { a.finishBrowserSignIn(QStringLiteral("at-1"), QStringLiteral("c0de"), QStringLiteral("ver"), details, any(std::move(d))); },
       "POST", "/v1/auth/web/finish", finish_body.c_str(), false},
      {"refresh", [&](auto& a, auto&, auto d) { a.refresh(QStringLiteral("r-1"), any(std::move(d))); }, "POST",
       "/v1/auth/refresh", R"({"refresh_token":"r-1"})", false},
      {"me", [&](auto& a, auto& t, auto d) { a.me(t, any(std::move(d))); }, "GET", "/v1/me", nullptr, true},
      {"updateAccount", [&](auto& a, auto& t, auto d) { a.updateAccount(t, QStringLiteral("Den"), true, any(std::move(d))); },
       "PATCH", "/v1/me", R"({"display_name":"Den","show_photo":true})", true},
      {"updateAccount", [&](auto& a, auto& t, auto d) { a.updateAccount(t, std::nullopt, false, any(std::move(d))); },
       "PATCH", "/v1/me", R"({"show_photo":false})", true},
      {"updateAccount", [&](auto& a, auto& t, auto d) { a.updateAccount(t, std::nullopt, std::nullopt, any(std::move(d))); },
       "PATCH", "/v1/me", "{}", true},
      {"photo", [&](auto& a, auto& t, auto d) { a.photo(t, any(std::move(d))); }, "GET", "/v1/me/photo", nullptr, true},
      {"setPhoto", [&](auto& a, auto& t, auto d) { a.setPhoto(t, QByteArray("\xff\xd8\xff", 3), any(std::move(d))); },
       "PUT", "/v1/me/photo", R"({"photo":"/9j/"})", true},
      {"setPhoto", [&](auto& a, auto& t, auto d) { a.setPhoto(t, std::nullopt, any(std::move(d))); }, "DELETE",
       "/v1/me/photo", nullptr, true},
      {"listDevices", [&](auto& a, auto& t, auto d) { a.listDevices(t, any(std::move(d))); }, "GET", "/v1/me/devices",
       nullptr, true},
      {"describeThisDevice", [&](auto& a, auto& t, auto d) { a.describeThisDevice(t, QStringLiteral("Den's PC"), QByteArray(2, 'k'), any(std::move(d))); },
       "PUT", "/v1/me/devices/this", R"({"name":"Den's PC","device_key":"a2s="})", true},
      {"renameDevice", [&](auto& a, auto& t, auto d) { a.renameDevice(t, weird, QStringLiteral("Office"), any(std::move(d))); },
       "PUT", "/v1/me/devices/a%2Fb%20c/name", R"({"name":"Office"})", true},
      {"signOutDevice", [&](auto& a, auto& t, auto d) { a.signOutDevice(t, weird, any(std::move(d))); }, "DELETE",
       "/v1/me/devices/a%2Fb%20c", nullptr, true},
      {"setUnattended", [&](auto& a, auto& t, auto d) { a.setUnattended(t, QStringLiteral("password"), any(std::move(d))); },
       "PUT", "/v1/me/devices/this/unattended", R"({"kind":"password"})", true},
      {"setUnattended", [&](auto& a, auto& t, auto d) { a.setUnattended(t, std::nullopt, any(std::move(d))); }, "PUT",
       "/v1/me/devices/this/unattended", R"({"kind":null})", true},
      {"unattendedTicket", [&](auto& a, auto& t, auto d) { a.unattendedTicket(t, weird, QStringLiteral("123456"), any(std::move(d))); },
       "POST", "/v1/me/devices/a%2Fb%20c/unattended-ticket", R"({"totp":"123456"})", true},
      {"totpEnrolled", [&](auto& a, auto& t, auto d) { a.totpEnrolled(t, any(std::move(d))); }, "GET",
       "/v1/me/unattended-totp", nullptr, true},
      {"startTotp", [&](auto& a, auto& t, auto d) { a.startTotp(t, any(std::move(d))); }, "POST",
       "/v1/me/unattended-totp", "{}", true},
      {"confirmTotp", [&](auto& a, auto& t, auto d) { a.confirmTotp(t, QStringLiteral("654321"), any(std::move(d))); },
       "POST", "/v1/me/unattended-totp/confirm", R"({"code":"654321"})", true},
      {"unattendedEntries", [&](auto& a, auto& t, auto d) { a.unattendedEntries(t, any(std::move(d))); }, "GET",
       "/v1/me/unattended-entries", nullptr, true},
      {"deleteUnattendedEntries", [&](auto& a, auto& t, auto d) { a.deleteUnattendedEntries(t, QStringLiteral("111111"), QStringList{weird, QStringLiteral("e2")}, any(std::move(d))); },
       "POST", "/v1/me/unattended-entries/delete", R"({"code":"111111","ids":["a/b c","e2"]})", true},
      {"deleteUnattendedEntries", [&](auto& a, auto& t, auto d) { a.deleteUnattendedEntries(t, QStringLiteral("111111"), std::nullopt, any(std::move(d))); },
       "POST", "/v1/me/unattended-entries/delete", R"({"code":"111111"})", true},
      {"disownUnattendedEntry", [&](auto& a, auto& t, auto d) { a.disownUnattendedEntry(t, weird, any(std::move(d))); },
       "POST", "/v1/me/unattended-entries/a%2Fb%20c/not-me", "{}", true},
      {"reportUnattendedEntry", [&](auto& a, auto& t, auto d) { a.reportUnattendedEntry(t, weird, QStringLiteral("entered"), any(std::move(d))); },
       "PUT", "/v1/me/unattended-entries/a%2Fb%20c", R"({"report":"entered"})", true},
      {"staffBadge", [&](auto& a, auto& t, auto d) { a.staffBadge(t, QStringLiteral("join 7"), any(std::move(d))); },
       "POST", "/v1/me/staff-badge", R"({"join_id":"join 7"})", true},
      {"setHeardFrom", [&](auto& a, auto& t, auto d) { a.setHeardFrom(t, QStringLiteral("a friend"), any(std::move(d))); },
       "PUT", "/v1/me/heard-from", R"({"answer":"a friend"})", true},
      {"signOut", [&](auto& a, auto& t, auto d) { a.signOut(t, any(std::move(d))); }, "POST", "/v1/auth/sign-out",
       nullptr, true},
      {"deleteAccount", [&](auto& a, auto& t, auto d) { a.deleteAccount(t, any(std::move(d))); }, "DELETE", "/v1/me",
       nullptr, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + " " + row.target);
    const int before = server_.requests(row.operation);
    (void)call<void>([&](AccountDone<void> done) { row.run(api_, token, std::move(done)); });
    EXPECT_EQ(server_.requests(row.operation), before + 1);
    auto seen = last();
    EXPECT_EQ(seen.operation, row.operation);
    EXPECT_EQ(seen.method, row.method);
    EXPECT_EQ(seen.target, row.target);
    EXPECT_EQ(seen.headers["accept"], "application/json");
    EXPECT_EQ(seen.headers.contains("authorization"), row.token);
    if (row.token) {
      EXPECT_EQ(seen.headers["authorization"], "Bearer " + token.toStdString());
    }
    if (row.body) {
      EXPECT_EQ(seen.body, row.body);
      EXPECT_EQ(seen.headers["content-type"], "application/json; charset=utf-8");
    } else {
      EXPECT_EQ(seen.body, "");
      EXPECT_FALSE(seen.headers.contains("content-type"));
    }
  }
}

TEST_F(HttpAccountApiTest, FailuresBecomeTheServiceCodeHttpStatusNetworkOrAMalformedAnswer) {
  const QString token = signedIn();
  struct Row {
    const char* name;
    AccountFault fault;
    std::optional<const char*> code;  // none: a failure that is no AccountError
  };
  using K = AccountFault::Kind;
  const std::vector<Row> rows = {
      {"an HTML page with 500", {.kind = K::html, .status = 500}, "network"},
      {"a service code", {.status = 400, .body = R"({"code":"wrong_code"})"}, "wrong_code"},
      {"an object without a code", {.status = 429, .body = "{}"}, "http_429"},
      {"a code that is a number", {.status = 404, .body = R"({"code":5})"}, "http_404"},
      {"a list", {.status = 503, .body = R"(["busy"])"}, "http_503"},
      {"an empty error body", {.kind = K::empty, .status = 502}, "http_502"},
      {"malformed JSON with 200", {.status = 200, .body = R"({"account_id":)"}, "network"},
      {"malformed UTF-8", {.status = 200, .body = "{\"account_id\":\"\xc3\x28\"}"}, "network"},
      {"an empty success", {.kind = K::empty, .status = 200}, std::nullopt},
      {"a success that is a list", {.status = 200, .body = "[]"}, std::nullopt},
      {"a required key of another type", {.status = 200, .body = R"({"account_id":7})"}, std::nullopt},
      {"a head that never comes", {.kind = K::stall_head}, "network"},
      {"a body that never ends", {.kind = K::stall_body}, "network"},
      {"a body beyond the limit", {.status = 200, .body = R"({"account_id":")" + std::string(4096, 'x') + "\"}"},
       "network"},
  };
  HttpAccountApi quick(QString::fromStdString(server_.url()),
                       {.connect = 5s, .head = 300ms, .body = 300ms, .answerBytes = 1024});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server_.fail_next("me", row.fault);
    const auto info = call<AccountInfo>([&](auto done) { quick.me(token, std::move(done)); });
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(codeOf(info.error()), row.code ? std::optional(QString::fromLatin1(*row.code)) : std::nullopt)
        << failureText(info.error()).toStdString();
  }
  // An answer that is ignored may be empty.
  server_.fail_next("setHeardFrom", {.kind = K::empty, .status = 204});
  EXPECT_TRUE(call<void>([&](auto done) { api_.setHeardFrom(token, QStringLiteral("x"), std::move(done)); }));
}

TEST_F(HttpAccountApiTest, AnswersAreReadAsTheOperationsDefine) {
  const QString token = signedIn();
  using K = AccountFault::Kind;

  server_.set_sign_in_methods(std::vector<std::string>{"email", "apple-watch", "google"});
  auto ways = call<std::vector<SignInWay>>([&](auto done) { api_.signInMethods(std::move(done)); });
  ASSERT_TRUE(ways);
  EXPECT_EQ(*ways, (std::vector{SignInWay::email, SignInWay::google}));
  server_.fail_next("signInMethods", {.status = 200, .body = "{}"});
  ways = call<std::vector<SignInWay>>([&](auto done) { api_.signInMethods(std::move(done)); });
  ASSERT_TRUE(ways);
  EXPECT_TRUE(ways->empty());

  const auto photo = [&] { return call<std::optional<QByteArray>>([&](auto done) { api_.photo(token, std::move(done)); }); };
  auto none = photo();
  ASSERT_TRUE(none) << failureText(none.error()).toStdString();
  EXPECT_EQ(*none, std::nullopt);
  ASSERT_TRUE(call<void>([&](auto done) { api_.setPhoto(token, QByteArray("\x89PNG\r\n", 6), std::move(done)); }));
  auto some = photo();
  ASSERT_TRUE(some);
  EXPECT_EQ(*some, QByteArray("\x89PNG\r\n", 6));
  server_.fail_next("photo", {.status = 403, .body = R"({"code":"no_access"})"});
  some = photo();
  ASSERT_FALSE(some);
  EXPECT_EQ(codeOf(some.error()), QStringLiteral("no_access"));

  struct Deleted {
    const char* body;
    qint64 count;
  };
  for (const auto& c : {Deleted{"{}", 0}, Deleted{R"({"deleted":null})", 0}, Deleted{R"({"deleted":3.0})", 3},
                        Deleted{R"({"deleted":2.7})", 2}}) {
    SCOPED_TRACE(c.body);
    server_.fail_next("deleteUnattendedEntries", {.status = 200, .body = c.body});
    const auto count = call<qint64>([&](auto done) {
      api_.deleteUnattendedEntries(token, QStringLiteral("000000"), std::nullopt, std::move(done));
    });
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, c.count);
  }

  // The service's own answers read back into records.
  ASSERT_TRUE(call<void>([&](auto done) { api_.updateAccount(token, QStringLiteral("Den"), false, std::move(done)); }));
  const auto info = call<AccountInfo>([&](auto done) { api_.me(token, std::move(done)); });
  ASSERT_TRUE(info);
  EXPECT_EQ(info->displayName, QStringLiteral("Den"));
  EXPECT_FALSE(info->showPhoto);
  EXPECT_TRUE(info->hasPhoto);
  ASSERT_EQ(info->identities.size(), 1);
  EXPECT_EQ(info->identities[0].method, QStringLiteral("email"));
  ASSERT_TRUE(call<void>([&](auto done) { api_.describeThisDevice(token, QStringLiteral("Desk"), QByteArray(32, '\x07'), std::move(done)); }));
  const auto devices = call<QList<MyDevice>>([&](auto done) { api_.listDevices(token, std::move(done)); });
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1);
  EXPECT_EQ(devices->front().name, QStringLiteral("Desk"));
  EXPECT_TRUE(devices->front().thisDevice);
  EXPECT_EQ(devices->front().deviceKey, QByteArray(32, '\x07'));
  EXPECT_EQ(devices->front().unattended, std::nullopt);
  server_.fail_next("listDevices", {.kind = K::empty, .status = 200});
  EXPECT_FALSE(call<QList<MyDevice>>([&](auto done) { api_.listDevices(token, std::move(done)); }));
}

TEST_F(HttpAccountApiTest, SpeaksOnlyToSafeAddressesAndKeepsTheTokenWithinTheService) {
  const QString token = signedIn();
  struct Base {
    const char* address;
    bool allowed;
  };
  for (const auto& c : {Base{"https://account.example", true}, Base{"http://127.0.0.1:1", true},
                        Base{"http://localhost:1", true}, Base{"http://[::1]:1", true},
                        Base{"http://account.example", false}, Base{"http://10.0.0.1", false},
                        Base{"ftp://127.0.0.1", false}, Base{"https://", false}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(isServiceAddress(QUrl(QString::fromLatin1(c.address))), c.allowed);
  }

  const int before = static_cast<int>(server_.received().size());
  HttpAccountApi plain(QStringLiteral("http://account.example"));
  const auto refused = call<AccountInfo>([&](auto done) { plain.me(token, std::move(done)); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(codeOf(refused.error()), QStringLiteral("network"));
  EXPECT_EQ(static_cast<int>(server_.received().size()), before);

  // A redirect to another origin (another port) is not followed with the bearer token.
  AccountServer elsewhere;
  server_.fail_next("me", {.kind = AccountFault::Kind::redirect, .location = elsewhere.url() + "/v1/me"});
  const auto moved = call<AccountInfo>([&](auto done) { api_.me(token, std::move(done)); });
  EXPECT_FALSE(moved);
  for (const auto& request : elsewhere.received()) EXPECT_FALSE(request.headers.contains("authorization"));
  // Within the service's origin a redirect is followed as usual.
  server_.fail_next("me", {.kind = AccountFault::Kind::redirect, .location = server_.url() + "/v1/me"});
  EXPECT_TRUE(call<AccountInfo>([&](auto done) { api_.me(token, std::move(done)); }));
}

TEST_F(HttpAccountApiTest, TicketsPassTheCoresCheckAndTheAuthenticatorLocksAfterFiveWrongCodes) {
  // Two devices of one account: the sharer turns entering without approval on, the other one asks for a ticket.
  const TokenPair sharer = test::signIn(server_, api_, QStringLiteral("den@example.com"), device_.details());
  DeviceDetails other = device_.details();
  other.deviceId = QStringLiteral("fedcba9876543210fedcba9876543210");
  const TokenPair asker = test::signIn(server_, api_, QStringLiteral("den@example.com"), other);
  const auto unenrolled = call<QString>([&](auto done) {
    api_.unattendedTicket(asker.accessToken, device_.details().deviceId, QStringLiteral("000000"), std::move(done));
  });
  ASSERT_FALSE(unenrolled);
  EXPECT_EQ(codeOf(unenrolled.error()), QStringLiteral("unattended_off"));

  ASSERT_TRUE(call<void>([&](auto done) { api_.setUnattended(sharer.accessToken, QStringLiteral("password"), std::move(done)); }));
  const auto notEnrolled = call<QString>([&](auto done) {
    api_.unattendedTicket(asker.accessToken, device_.details().deviceId, QStringLiteral("000000"), std::move(done));
  });
  ASSERT_FALSE(notEnrolled);
  EXPECT_EQ(codeOf(notEnrolled.error()), QStringLiteral("totp_not_enrolled"));

  const auto enrolment = call<TotpEnrolment>([&](auto done) { api_.startTotp(sharer.accessToken, std::move(done)); });
  ASSERT_TRUE(enrolment);
  EXPECT_EQ(enrolment->secret.toStdString(), server_.totp_secret("den@example.com"));
  EXPECT_TRUE(enrolment->url.startsWith(QStringLiteral("otpauth://totp/")));
  const QString now = QString::fromStdString(server_.totp_now("den@example.com"));
  ASSERT_TRUE(call<void>([&](auto done) { api_.confirmTotp(sharer.accessToken, now, std::move(done)); }));
  EXPECT_EQ(call<bool>([&](auto done) { api_.totpEnrolled(sharer.accessToken, std::move(done)); }), true);

  const auto ticket = call<QString>([&](auto done) {
    api_.unattendedTicket(asker.accessToken, device_.details().deviceId,
                          QString::fromStdString(server_.totp_now("den@example.com")), std::move(done));
  });
  ASSERT_TRUE(ticket) << failureText(ticket.error()).toStdString();
  const auto key = access_token::parse_verifying_key(server_.verifying_key());
  ASSERT_TRUE(key);
  const auto moment = static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch() - 300);
  const auto claims = access_token::verify_ticket(*key, ticket->toStdString(), moment);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->did, other.deviceId.toStdString());
  EXPECT_EQ(claims->tgt, device_.details().deviceId.toStdString());
  // The sharer's own access token is the device token the core checks the ticket against.
  const auto own = access_token::verify_device_token(*key, sharer.accessToken.toStdString(), moment);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->did, claims->tgt);
  EXPECT_EQ(own->sub, claims->sub);

  // Five wrong codes lock the authenticator; then even the right one is refused.
  std::vector<QString> codes;
  for (int i = 0; i < 5; ++i) {
    const auto wrong = call<QString>([&](auto done) {
      api_.unattendedTicket(asker.accessToken, device_.details().deviceId, QStringLiteral("abcdef"), std::move(done));
    });
    ASSERT_FALSE(wrong);
    codes.push_back(codeOf(wrong.error()).value_or(QString()));
  }
  std::vector<QString> expected(4, QStringLiteral("totp_wrong"));
  expected.push_back(QStringLiteral("totp_locked"));
  EXPECT_EQ(codes, expected);
  const auto locked = call<QString>([&](auto done) {
    api_.unattendedTicket(asker.accessToken, device_.details().deviceId,
                          QString::fromStdString(server_.totp_now("den@example.com")), std::move(done));
  });
  ASSERT_FALSE(locked);
  EXPECT_EQ(codeOf(locked.error()), QStringLiteral("totp_locked"));

  // The history holds every try, newest first, under the ticket's id for the one that got in.
  const auto entries = call<QList<UnattendedEntry>>([&](auto done) { api_.unattendedEntries(sharer.accessToken, std::move(done)); });
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 7);
  EXPECT_EQ(entries->front().outcome, QStringLiteral("totp_locked"));
  EXPECT_EQ(entries->back().outcome, QStringLiteral("asked"));
  EXPECT_EQ(entries->back().id.toStdString(), claims->jti);
  ASSERT_TRUE(call<void>([&](auto done) {
    api_.reportUnattendedEntry(sharer.accessToken, entries->back().id, QStringLiteral("entered"), std::move(done));
  }));
  ASSERT_TRUE(call<void>([&](auto done) { api_.disownUnattendedEntry(sharer.accessToken, entries->back().id, std::move(done)); }));
  const auto after = call<QList<UnattendedEntry>>([&](auto done) { api_.unattendedEntries(sharer.accessToken, std::move(done)); });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->back().outcome, QStringLiteral("entered"));
  EXPECT_TRUE(after->back().notMeAt.has_value());
}

}  // namespace
}  // namespace varno::app
