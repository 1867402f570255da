#pragma once
// What the account tests share: waiting for a completion on Qt's loop, a device that keeps its secret in memory,
// and a user signed in at the test account service with a one-time code.
#include <gtest/gtest.h>

#include <QTest>

#include <optional>

#include "account/http_account_api.h"
#include "account/loopback_browser.h"
#include "account/sign_in_device.h"
#include "fixtures/account_server.h"
#include "qt_test_app.h"

namespace varno::app::test {

using varno::test::qt_app;

// Runs Qt's loop until `start`'s completion has answered; a busy machine gets a minute.
template <class T>
T await(const std::function<void(std::move_only_function<void(T)>)>& start) {
  std::optional<T> got;
  start([&got](T value) { got.emplace(std::move(value)); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60000));
  if (!got) throw std::runtime_error("no answer");
  return std::move(*got);
}

template <class T>
AccountResult<T> call(const std::function<void(AccountDone<T>)>& start) {
  return await<AccountResult<T>>([&](std::move_only_function<void(AccountResult<T>)> done) { start(std::move(done)); });
}

inline std::optional<QString> codeOf(const AccountFailure& failure) { return accountErrorCode(failure); }

// A device whose secret lives in memory and whose browser sessions use the launcher the test gives.
class MemoryDevice : public SignInDevice {
 public:
  void readSecret(std::move_only_function<void(std::optional<QString>)> done) override { done(secret); }
  void writeSecret(QString text, std::move_only_function<void(bool)> done) override {
    ++writes;
    if (keeps) secret = std::move(text);
    done(keeps);
  }
  void deleteSecret(std::move_only_function<void()> done) override {
    ++deletes;
    secret.reset();
    done();
  }
  void newDeviceKey(std::move_only_function<void(std::optional<DeviceKeyPair>)> done) override {
    if (!makesKeys) return done(std::nullopt);
    ++keysMade;
    done(DeviceKeyPair{QByteArray(32, char(keysMade)), QByteArray(32, char(0x40 + keysMade))});
  }
  DeviceDetails details() override {
    return {.deviceId = QStringLiteral("0123456789abcdef0123456789abcdef"),
            .platform = QStringLiteral("linux"),
            .appVersion = QStringLiteral("1.0.4"),
            .timeZone = QStringLiteral("Asia/Bangkok")};
  }
  std::expected<std::unique_ptr<BrowserSession>, QString> browserSession() override {
    auto browser = LoopbackBrowser::listen(launch, wait);
    if (!browser) return std::unexpected(browser.error());
    return std::unique_ptr<BrowserSession>(std::move(*browser));
  }

  std::optional<QString> secret;
  bool keeps = true;
  bool makesKeys = true;
  int writes = 0;
  int deletes = 0;
  int keysMade = 0;
  LaunchProgram launch;
  std::chrono::milliseconds wait = std::chrono::minutes(5);
};

// Signs `destination` in with the code the server wrote to its log; the token pair.
inline TokenPair signIn(fixture::AccountServer& server, HttpAccountApi& api, const QString& destination,
                        const DeviceDetails& device) {
  auto challenge = call<OtpChallenge>([&](auto done) { api.requestOtp(OtpChannel::email, destination, std::move(done)); });
  if (!challenge) throw std::runtime_error("no code: " + failureText(challenge.error()).toStdString());
  const QString code = QString::fromStdString(server.last_code(destination.toStdString()));
  auto tokens = call<TokenPair>([&](auto done) { api.verifyOtp(challenge->otpId, code, device, std::move(done)); });
  if (!tokens) throw std::runtime_error("not signed in: " + failureText(tokens.error()).toStdString());
  return *tokens;
}

}  // namespace varno::app::test
