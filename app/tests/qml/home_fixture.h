#pragma once
// The home page's models for the views' tests: shares and joins the test answers, an account at the test account
// service that the test signs this desk in and out of, with a phone signed in to it too (and a laptop when a test
// asks), the account's devices, and entering without approval over a core in memory whose owner check passes.
// The tests reach it as the singleton TestHome of the module VarNoTest.
#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "account/account_screens.h"
#include "account/account_session.h"
#include "account/http_account_api.h"
#include "account/sign_in_device.h"
#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "asker_fakes.h"
#include "fixtures/account_server.h"
#include "devices/device_cards.h"
#include "devices/my_devices.h"
#include "devices/snapshots.h"
#include "home/home_model.h"
#include "home/remote_asker.h"
#include "sharing_fakes.h"
#include "unattended/clipboard_on_entry.h"
#include "unattended/unattended.h"
#include "unattended_fakes.h"
#include "viewer/testing/fake_joining_handle.h"

namespace varno::test {

// A device of the account: its secret in memory, a fixed key pair, no browser.
class MemoryDevice final : public app::SignInDevice {
 public:
  explicit MemoryDevice(QString id) : id_(std::move(id)) {}
  void readSecret(std::move_only_function<void(std::optional<QString>)> done) override { done(secret_); }
  void writeSecret(QString secret, std::move_only_function<void(bool)> done) override {
    secret_ = std::move(secret);
    done(true);
  }
  void deleteSecret(std::move_only_function<void()> done) override {
    secret_.reset();
    done();
  }
  void newDeviceKey(std::move_only_function<void(std::optional<app::DeviceKeyPair>)> done) override {
    done(app::DeviceKeyPair{QByteArray(32, '\x01'), QByteArray(32, '\x41')});
  }
  app::DeviceDetails details() override {
    return {.deviceId = id_,
            .platform = QStringLiteral("linux"),
            .appVersion = QStringLiteral("1.4.0"),
            .timeZone = QStringLiteral("Asia/Bangkok")};
  }
  std::expected<std::unique_ptr<app::BrowserSession>, QString> browserSession() override {
    return std::unexpected(QStringLiteral("no browser here"));
  }

 private:
  QString id_;
  std::optional<QString> secret_;
};

class HomeFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(varno::app::HomeModel* home READ home CONSTANT)
  Q_PROPERTY(varno::app::RemoteAsker* asker READ asker CONSTANT)
  Q_PROPERTY(varno::app::AccountScreens* accountScreens READ accountScreens CONSTANT)
  Q_PROPERTY(varno::app::Unattended* unattended READ unattended CONSTANT)
  Q_PROPERTY(varno::app::ClipboardOnEntry* clipboard READ clipboard CONSTANT)
  Q_PROPERTY(varno::app::DeviceCards* myDevices READ myDevices CONSTANT)
  Q_PROPERTY(varno::app::LanguageSetting* language READ language CONSTANT)
  Q_PROPERTY(varno::app::AppearanceSetting* appearance READ appearance CONSTANT)
  Q_PROPERTY(varno::app::AppTexts* texts READ texts CONSTANT)

 public:
  // Made once the application exists, which the account service's client needs, over the program's language,
  // appearance and texts.
  HomeFixture(app::LanguageSetting& language, app::AppearanceSetting& appearance, app::AppTexts& texts)
      : language_(language), appearance_(appearance), texts_(texts) {
    unattended_.start([] {});
    devices_.start();
  }

  [[nodiscard]] app::HomeModel* home() { return &home_; }
  [[nodiscard]] app::RemoteAsker* asker() { return &asker_; }
  [[nodiscard]] app::AccountScreens* accountScreens() { return &screens_; }
  [[nodiscard]] app::Unattended* unattended() { return &unattended_; }
  [[nodiscard]] app::ClipboardOnEntry* clipboard() { return &clipboard_; }
  [[nodiscard]] app::DeviceCards* myDevices() { return &cards_; }
  [[nodiscard]] app::LanguageSetting* language() { return &language_; }
  [[nodiscard]] app::AppearanceSetting* appearance() { return &appearance_; }
  [[nodiscard]] app::AppTexts* texts() { return &texts_; }

  // Signs the phone and then this desk in with codes sent by e-mail; the desk's session says when it is signed in.
  Q_INVOKABLE void signIn() {
    signIn(phoneSession_, QStringLiteral("Somchai's phone"), [this] { signIn(session_, QStringLiteral("Desk"), [] {}); });
  }
  Q_INVOKABLE void signOut() { session_.signOut([] {}); }
  // Signs a laptop in to the account as well, and lists the account's devices again.
  Q_INVOKABLE void signInLaptop() {
    signIn(laptopSession_, QStringLiteral("Office laptop"), [this] { cards_.load(); });
  }

  // Answers the oldest ask still waiting for its join: with a join of Ann's desk, whose request goes out, or, when
  // not `found`, as a code or link that is not valid; false when no ask waits.
  Q_INVOKABLE bool answerJoin(bool found = true) {
    if (starter_.starts.empty()) return false;
    auto done = std::move(starter_.starts.front());
    starter_.starts.erase(starter_.starts.begin());
    if (!found) {
      done(std::unexpected(api::ShareFailure::invalidTarget));
      return true;
    }
    joins_.push_back(std::make_shared<app::FakeJoiningHandle>());
    done(std::shared_ptr<app::JoiningHandle>(joins_.back()));
    return true;
  }
  // The calls the last join handed out was given, one line each.
  Q_INVOKABLE QStringList lastJoinCalls() const { return joins_.empty() ? QStringList() : joins_.back()->calls; }
  // Moves the asks' clock on.
  Q_INVOKABLE void passTime(int milliseconds) { clock_.advance(std::chrono::milliseconds(milliseconds)); }

 private:
  static QString email() { return QStringLiteral("somchai@example.com"); }

  void signIn(app::AccountSession& session, const QString& name, std::move_only_function<void()> then) {
    session.requestOtp(app::OtpChannel::email, email(),
                       [this, &session, name, then = std::move(then)](app::AccountResult<app::OtpChallenge> challenge) mutable {
      if (!challenge) return;
      const QString code = QString::fromStdString(server_.last_code(email().toStdString()));
      session.verifyOtp(challenge->otpId, code,
                        [&session, name, then = std::move(then)](app::AccountResult<void> verified) mutable {
        if (!verified) return;
        session.describeThisDevice(name, [then = std::move(then)](app::AccountResult<void>) mutable { then(); });
      });
    });
  }

  app::LanguageSetting& language_;
  app::AppearanceSetting& appearance_;
  app::AppTexts& texts_;
  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  FakeQuickShareApi api_;
  FakeClock clock_;
  app::HomeModel home_{api_, clock_, QString()};
  HeldJoinStarter starter_;
  TypedNameIdentity identity_;
  std::vector<std::shared_ptr<app::FakeJoiningHandle>> joins_;
  app::RemoteAsker asker_{starter_, identity_, clock_, QString(), [](app::RemoteRequest::Entry) {}};
  fixture::AccountServer server_;
  app::HttpAccountApi account_api_{QString::fromStdString(server_.url())};
  MemoryDevice desk_{QStringLiteral("desk-0000000000000000000000000000")};
  MemoryDevice phone_{QStringLiteral("phone-00000000000000000000000000")};
  MemoryDevice laptop_{QStringLiteral("laptop-0000000000000000000000000")};
  app::AccountSession session_{account_api_, desk_};
  app::AccountSession phoneSession_{account_api_, phone_};
  app::AccountSession laptopSession_{account_api_, laptop_};
  app::AccountScreens screens_{session_, [](std::function<void(app::PhotoResult)> done) {
                                 done(std::optional<QByteArray>());
                               }};
  app::test::FakeUnattendedCore unattended_core_;
  app::Unattended unattended_{session_, unattended_core_};
  app::ClipboardOnEntry clipboard_{store_};
  app::FileSnapshotStore snapshots_{folder_.filePath(QStringLiteral("snapshots"))};
  // The watch of own devices is never opened here: the list is read from the account service.
  app::MyDevices devices_{session_, [](const QString&, app::ShareDone<std::unique_ptr<app::OwnDeviceWatch>>) {},
                          [] { return QStringLiteral("Desk"); }, snapshots_,
                          [](std::chrono::milliseconds, std::move_only_function<void()>) {}};
  app::DeviceCards cards_{devices_};
};

}  // namespace varno::test
