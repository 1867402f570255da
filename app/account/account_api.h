#pragma once
// The account service's operations, one per endpoint. The client holds no account state: every operation that
// acts for the user takes the access token first. Each completion runs on the UI's event loop, once.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "account/account_records.h"

namespace varno::app {

class AccountApi {
 public:
  virtual ~AccountApi() = default;

  virtual void signInMethods(AccountDone<std::vector<SignInWay>> done) = 0;
  virtual void requestOtp(OtpChannel channel, QString destination, AccountDone<OtpChallenge> done) = 0;
  virtual void verifyOtp(QString otpId, QString code, DeviceDetails device, AccountDone<TokenPair> done) = 0;
  virtual void startBrowserSignIn(BrowserProvider provider, QString codeChallenge,
                                  std::optional<quint16> loopbackPort, AccountDone<BrowserStart> done) = 0;
  virtual void finishBrowserSignIn(QString attemptId, QString code, QString codeVerifier, DeviceDetails device,
                                   AccountDone<TokenPair> done) = 0;
  virtual void refresh(QString refreshToken, AccountDone<TokenPair> done) = 0;
  virtual void signOut(QString token, AccountDone<void> done) = 0;
  virtual void me(QString token, AccountDone<AccountInfo> done) = 0;
  virtual void updateAccount(QString token, std::optional<QString> displayName, std::optional<bool> showPhoto,
                             AccountDone<void> done) = 0;
  virtual void deleteAccount(QString token, AccountDone<void> done) = 0;
  // None when the account has no photo.
  virtual void photo(QString token, AccountDone<std::optional<QByteArray>> done) = 0;
  // None removes the photo.
  virtual void setPhoto(QString token, std::optional<QByteArray> bytes, AccountDone<void> done) = 0;
  virtual void listDevices(QString token, AccountDone<QList<MyDevice>> done) = 0;
  virtual void describeThisDevice(QString token, QString name, QByteArray publicKey, AccountDone<void> done) = 0;
  virtual void renameDevice(QString token, QString deviceId, QString name, AccountDone<void> done) = 0;
  virtual void signOutDevice(QString token, QString deviceId, AccountDone<void> done) = 0;
  // None clears this device's entry without approval.
  virtual void setUnattended(QString token, std::optional<QString> kind, AccountDone<void> done) = 0;
  virtual void unattendedTicket(QString token, QString deviceId, QString totp, AccountDone<QString> done) = 0;
  virtual void totpEnrolled(QString token, AccountDone<bool> done) = 0;
  virtual void startTotp(QString token, AccountDone<TotpEnrolment> done) = 0;
  virtual void confirmTotp(QString token, QString code, AccountDone<void> done) = 0;
  virtual void unattendedEntries(QString token, AccountDone<QList<UnattendedEntry>> done) = 0;
  // None deletes the whole history; answers how many entries went.
  virtual void deleteUnattendedEntries(QString token, QString code, std::optional<QStringList> ids,
                                       AccountDone<qint64> done) = 0;
  virtual void disownUnattendedEntry(QString token, QString entryId, AccountDone<void> done) = 0;
  virtual void reportUnattendedEntry(QString token, QString entryId, QString report, AccountDone<void> done) = 0;
  virtual void staffBadge(QString token, QString joinId, AccountDone<QString> done) = 0;
  virtual void setHeardFrom(QString token, QString answer, AccountDone<void> done) = 0;
};

}  // namespace varno::app
