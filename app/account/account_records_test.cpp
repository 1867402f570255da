// The strict readers of the account service's answers, the records' JSON forms and the failure texts.
#include "account/account_records.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTimeZone>

#include "account/account_endpoint.h"
#include "account/account_error_text.h"
#include "qt_test_app.h"

namespace varno::app {
namespace {

Json parse(const char* text) { return Json::parse(text); }

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(AccountRecords, ReadersTakeWhatTheyMayAndRefuseTheRest) {
  struct Case {
    const char* name;
    std::function<std::optional<QString>(const Json&)> read;  // the fault, none when read
    const char* json;
    bool readable;
  };
  const auto fault = [](auto read) {
    return [read](const Json& v) -> std::optional<QString> {
      auto r = read(v);
      return r ? std::nullopt : std::optional(r.error());
    };
  };
  const auto token = fault(&readTokenPair);
  const auto info = fault(&readAccountInfo);
  const auto device = fault(&readMyDevice);
  const auto entry = fault(&readUnattendedEntry);
  const auto otp = fault(&readOtpChallenge);
  const auto start = fault(&readBrowserStart);
  const std::vector<Case> cases = {
      {"tokens", token, R"({"access_token":"a","access_expires_at":"2026-12-15T10:00:00.000Z","refresh_token":"r"})", true},
      {"tokens with a null created flag", token, R"({"access_token":"a","access_expires_at":"2026-12-15T10:00:00Z","refresh_token":"r","account_created":null})", true},
      {"tokens without refresh", token, R"({"access_token":"a","access_expires_at":"2026-12-15T10:00:00Z"})", false},
      {"tokens with a null access token", token, R"({"access_token":null,"access_expires_at":"2026-12-15T10:00:00Z","refresh_token":"r"})", false},
      {"tokens with a date only", token, R"({"access_token":"a","access_expires_at":"2026-12-15","refresh_token":"r"})", false},
      {"tokens with a word for a time", token, R"({"access_token":"a","access_expires_at":"tomorrow noon","refresh_token":"r"})", false},
      {"tokens with a text flag", token, R"({"access_token":"a","access_expires_at":"2026-12-15T10:00:00Z","refresh_token":"r","account_created":"yes"})", false},
      {"tokens that are a list", token, R"([1])", false},
      {"account with only its id", info, R"({"account_id":"x"})", true},
      {"account with a number for a name", info, R"({"account_id":"x","display_name":3})", false},
      {"account with an identity without method", info, R"({"account_id":"x","identities":[{"label":"l"}]})", false},
      {"account with identities that are no list", info, R"({"account_id":"x","identities":{}})", false},
      {"device with a number key", device, R"({"device_id":"d","last_active_at":"2026-12-15T10:00:00Z","device_key":5})", true},
      {"device with a number app version", device, R"({"device_id":"d","last_active_at":"2026-12-15T10:00:00Z","app_version":5})", false},
      {"device without last activity", device, R"({"device_id":"d"})", false},
      {"device with a key that is no base64", device, R"({"device_id":"d","last_active_at":"2026-12-15T10:00:00Z","device_key":"@@@@"})", false},
      {"entry with a number end", entry, R"({"id":"e","at":"2026-12-15T10:00:00Z","outcome":"entered","ended_at":7})", true},
      {"entry with a bad end text", entry, R"({"id":"e","at":"2026-12-15T10:00:00Z","outcome":"entered","ended_at":"soon"})", false},
      {"entry without outcome", entry, R"({"id":"e","at":"2026-12-15T10:00:00Z"})", false},
      {"entry with a number device id", entry, R"({"id":"e","at":"2026-12-15T10:00:00Z","outcome":"asked","to_device_id":1})", false},
      {"code challenge", otp, R"({"otp_id":"o","resend_after":"2026-12-15T10:00:30.5+07:00"})", true},
      {"browser start", start, R"({"attempt_id":"a","authorize_url":"https://id.example/authorize?x=1"})", true},
      {"browser start without address", start, R"({"attempt_id":"a"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto why = c.read(parse(c.json));
    EXPECT_EQ(!why.has_value(), c.readable) << (why ? why->toStdString() : "read");
  }
}

TEST(AccountRecords, MissingAndNullValuesTakeTheirDefaults) {
  const auto info = readAccountInfo(parse(R"({"account_id":"x"})"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->displayName, QString());
  EXPECT_TRUE(info->identities.isEmpty());
  EXPECT_FALSE(info->isStaff);
  EXPECT_TRUE(info->showPhoto);
  EXPECT_FALSE(info->hasPhoto);
  const auto copy = info->copyWith(QStringLiteral("Den"), true, std::nullopt);
  EXPECT_EQ(copy.displayName, QStringLiteral("Den"));
  EXPECT_TRUE(copy.hasPhoto);
  EXPECT_TRUE(copy.showPhoto);

  const auto device = readMyDevice(parse(
      R"({"device_id":"d","last_active_at":"2026-12-15T10:00:00Z","device_key":5,"unattended":"password","name":null})"));
  ASSERT_TRUE(device);
  EXPECT_EQ(device->deviceKey, std::nullopt);
  EXPECT_EQ(device->unattended, QStringLiteral("password"));
  EXPECT_EQ(device->name, QString());
  EXPECT_FALSE(device->thisDevice);

  const auto entry = readUnattendedEntry(
      parse(R"({"id":"e","at":"2026-12-15T10:00:00Z","outcome":"entered","ended_at":null,"not_me_at":"2026-12-15T11:00:00Z"})"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->endedAt, std::nullopt);
  EXPECT_EQ(entry->notMeAt, utc(2026, 12, 15, 11, 0, 0));
}

TEST(AccountRecords, TimesReadWithTheirZonesAndWriteInUtcWithMilliseconds) {
  struct Case {
    const char* text;
    std::optional<QDateTime> at;
  };
  for (const auto& c : {Case{"2026-12-15T10:00:00Z", utc(2026, 12, 15, 10, 0, 0)},
                        Case{"2026-12-15T17:00:00.250+07:00", utc(2026, 12, 15, 10, 0, 0, 250)},
                        Case{"2026-12-15T10:00:00.123456Z", utc(2026, 12, 15, 10, 0, 0, 123)},
                        Case{"2026-12-15", std::nullopt}, Case{"10:00:00", std::nullopt},
                        Case{"2026-13-15T10:00:00Z", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    const auto at = readIsoTime(QString::fromLatin1(c.text));
    ASSERT_EQ(at.has_value(), c.at.has_value());
    if (at) {
      EXPECT_EQ(at->toMSecsSinceEpoch(), c.at->toMSecsSinceEpoch());
    }
  }
  // Without a zone the time is local.
  const auto local = readIsoTime(QStringLiteral("2026-12-15T10:00:00"));
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::LocalTime));

  const TokenPair tokens{.accessToken = QStringLiteral("a"),
                         .accessExpiresAt = QDateTime(QDate(2026, 12, 15), QTime(17, 0), QTimeZone(7 * 3600)),
                         .refreshToken = QStringLiteral("r"),
                         .accountCreated = true};
  EXPECT_EQ(tokens.toJson().dump(),
            R"({"access_token":"a","access_expires_at":"2026-12-15T10:00:00.000Z","refresh_token":"r"})");
}

TEST(AccountRecords, ErrorCodesChooseTheirTexts) {
  test::qt_app();
  struct Case {
    const char* code;
    const char* id;
  };
  for (const auto& c : {Case{"network", "accountErrorNetwork"}, Case{"wrong_code", "accountErrorWrongCode"},
                        Case{"totp_locked", "accountErrorTotpLocked"}, Case{"refresh_reused", "accountErrorSignedOut"},
                        Case{"invalid_token", "accountErrorSignedOut"}, Case{"signed_in_elsewhere", "accountErrorSignedInElsewhere"},
                        Case{"http_429", "accountErrorOther"}, Case{"browser", "accountErrorOther"},
                        Case{"wrong_code ", "accountErrorOther"}, Case{"", "accountErrorOther"}}) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(accountErrorTextId(QString::fromLatin1(c.code)), c.id);
  }
  struct SignedOut {
    const char* code;
    bool signedOut;
  };
  for (const auto& c : {SignedOut{"signed_in_elsewhere", true}, SignedOut{"signed_out", true},
                        SignedOut{"refresh_reused", true}, SignedOut{"expired", true},
                        SignedOut{"invalid_token", true}, SignedOut{"network", false}, SignedOut{"http_401", false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(AccountError{QString::fromLatin1(c.code)}.signedOut(), c.signedOut);
  }
  EXPECT_EQ(AccountError{QStringLiteral("wrong_code")}.text(), QStringLiteral("AccountError(wrong_code)"));
}

TEST(AccountEndpoint, TheEnvironmentReplacesTheBuildsValues) {
  ::unsetenv("VARNO_ACCOUNT_URL");
  ::unsetenv("VARNO_TICKET_KEY");
  EXPECT_EQ(account_endpoint_from_environment().address, QStringLiteral(VARNO_ACCOUNT_URL));
  ::setenv("VARNO_ACCOUNT_URL", "http://127.0.0.1:4100", 1);
  ::setenv("VARNO_TICKET_KEY", "p78YPWIWh6w5_pfOnW_YO8FuNW5K_mSAK6b7KWgHmro", 1);
  const auto endpoint = account_endpoint_from_environment();
  EXPECT_EQ(endpoint.address, QStringLiteral("http://127.0.0.1:4100"));
  EXPECT_EQ(endpoint.verifyingKey, QStringLiteral("p78YPWIWh6w5_pfOnW_YO8FuNW5K_mSAK6b7KWgHmro"));
  ::unsetenv("VARNO_ACCOUNT_URL");
  ::unsetenv("VARNO_TICKET_KEY");
}

}  // namespace
}  // namespace varno::app
