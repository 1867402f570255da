#pragma once
// The signed-in user's account: the tokens and this device's key pair, kept in the secret store between runs;
// a fresh access token for every operation, refreshed shortly before it expires with one refresh at a time; and
// the account service's operations for the rest of the UI. A signed-out answer from the service signs the
// session out by itself. Listeners follow `changed`.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "account/account_api.h"
#include "account/sign_in_device.h"

namespace varno::app {

class AccountSession : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString signedOutReason READ signedOutReasonText NOTIFY changed)
  Q_PROPERTY(bool heardFromPending READ heardFromPending NOTIFY changed)
  Q_PROPERTY(bool infoLoaded READ infoLoaded NOTIFY changed)
  // The account's own name, empty before the details are loaded or when it has none.
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  // The display name, else the label of the first way to sign in, else empty.
  Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
  // The cached photo as a round picture's address; empty without one.
  Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)

 public:
  using Clock = std::function<QDateTime()>;

  // The client and the device belong to the caller and outlive the session.
  AccountSession(AccountApi& api, SignInDevice& device, Clock now = &QDateTime::currentDateTimeUtc,
                 QObject* parent = nullptr);
  ~AccountSession() override;

  // Reads the stored secret; `done` runs once the session knows whether it is signed in.
  void load(std::move_only_function<void()> done);
  // The access token, refreshed when it expires within 60 s; "signed_out" without tokens.
  void accessToken(AccountDone<QString> done);
  // Signs out here only: forgets the tokens, the key pair and the details, then deletes the stored secret.
  void forget(std::optional<QString> reason);

  void signInMethods(AccountDone<std::vector<SignInWay>> done);
  void requestOtp(OtpChannel channel, QString destination, AccountDone<OtpChallenge> done);
  void verifyOtp(QString otpId, QString code, AccountDone<void> done);
  // True when signed in, false when the user gave up.
  void signInWithBrowser(BrowserProvider provider, AccountDone<bool> done);
  // Stops waiting for the browser: a browser sign-in that still waits answers false.
  void cancelBrowserSignIn();
  void loadInfo(AccountDone<AccountInfo> done);
  // Tells the service when signed in, then always forgets; never fails.
  void signOut(std::move_only_function<void()> done);
  void deleteAccount(AccountDone<void> done);
  void setDisplayName(QString name, AccountDone<void> done);
  void setShowPhoto(bool show, AccountDone<void> done);
  void setPhoto(std::optional<QByteArray> bytes, AccountDone<void> done);
  void listDevices(AccountDone<QList<MyDevice>> done);
  // Does nothing without a key pair.
  void describeThisDevice(QString name, AccountDone<void> done);
  void renameDevice(QString deviceId, QString name, AccountDone<void> done);
  void signOutDevice(QString deviceId, AccountDone<void> done);
  void setUnattended(std::optional<QString> kind, AccountDone<void> done);
  void unattendedTicket(QString deviceId, QString totp, AccountDone<QString> done);
  void totpEnrolled(AccountDone<bool> done);
  void startTotp(AccountDone<TotpEnrolment> done);
  void confirmTotp(QString code, AccountDone<void> done);
  void unattendedEntries(AccountDone<QList<UnattendedEntry>> done);
  void deleteUnattendedEntries(QString code, std::optional<QStringList> ids, AccountDone<qint64> done);
  void disownUnattendedEntry(QString entryId, AccountDone<void> done);
  void reportUnattendedEntry(QString entryId, QString report, AccountDone<void> done);
  // None for an account that is not staff, and on any failure of the service.
  void staffBadge(QString joinId, std::move_only_function<void(std::optional<QString>)> done);
  // Sends the answer once; a failure is only written to the log.
  Q_INVOKABLE void answerHeardFrom(QString answer);
  // Loads the account's details for the pages that show them; a failure shows nowhere.
  Q_INVOKABLE void refreshInfo();

  [[nodiscard]] bool signedIn() const { return tokens_.has_value(); }
  [[nodiscard]] const std::optional<TokenPair>& tokens() const { return tokens_; }
  [[nodiscard]] const std::optional<DeviceKeyPair>& deviceKey() const { return deviceKey_; }
  [[nodiscard]] const std::optional<AccountInfo>& info() const { return info_; }
  [[nodiscard]] const std::optional<QByteArray>& photo() const { return photo_; }
  [[nodiscard]] const std::optional<QString>& signedOutReason() const { return signedOutReason_; }
  [[nodiscard]] QString signedOutReasonText() const { return signedOutReason_.value_or(QString()); }
  [[nodiscard]] bool heardFromPending() const { return heardFromPending_; }
  [[nodiscard]] bool infoLoaded() const { return info_.has_value(); }
  [[nodiscard]] QString displayName() const { return info_ ? info_->displayName : QString(); }
  [[nodiscard]] QString shownName() const;
  [[nodiscard]] QString photoUrl() const;
  // The session's clock, which the pages count down with.
  [[nodiscard]] QDateTime now() const { return now_(); }

 signals:
  void changed();

 private:
  struct Refresh;

  // Runs `operation` with a fresh access token; a signed-out failure forgets the session before the caller
  // hears of it.
  template <class T, class Operation>
  void guarded(Operation operation, AccountDone<T> done);
  void refreshTokens();
  void signedInWith(TokenPair tokens, std::move_only_function<void()> done);
  void save();
  // A completion that may still act on the session it was started for.
  [[nodiscard]] bool current(const QPointer<AccountSession>& self, quint64 epoch) const;

  AccountApi& api_;
  SignInDevice& device_;
  Clock now_;
  std::optional<TokenPair> tokens_;
  std::optional<DeviceKeyPair> deviceKey_;
  std::shared_ptr<Refresh> pendingRefresh_;
  std::optional<AccountInfo> info_;
  std::optional<QByteArray> photo_;
  std::optional<QString> signedOutReason_;
  bool heardFromPending_ = false;
  // The way back of the browser sign-in that runs, while it runs.
  std::weak_ptr<BrowserSession> browser_;
  // Changes with every sign-in and sign-out, so that late answers for an earlier session are dropped.
  quint64 epoch_ = 0;
};

}  // namespace varno::app
