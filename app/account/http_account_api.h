#pragma once
// The account service over HTTPS with JSON bodies. Each operation is one request: no retry, queue or cache.
// Requests go only to https addresses, or http ones on a loopback address; an answer larger than the limit, or
// one whose body does not end in time after its head, is a network failure; redirects are followed only within
// the service's own origin, so the bearer token never reaches another host.
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>

#include "account/account_api.h"

namespace varno::app {

struct HttpLimits {
  // Until the request has been sent (connecting included), then until the answer's head, then until its body
  // has ended.
  std::chrono::milliseconds connect{15000};
  std::chrono::milliseconds head{30000};
  std::chrono::milliseconds body{60000};
  // The largest answer body read; a photo is the largest answer.
  qint64 answerBytes = 16 << 20;
};

class HttpAccountApi final : public QObject, public AccountApi {
  Q_OBJECT

 public:
  // `baseAddress`: scheme and host (and port) without a trailing "/".
  explicit HttpAccountApi(QString baseAddress, HttpLimits limits = {}, QObject* parent = nullptr);

  void signInMethods(AccountDone<std::vector<SignInWay>> done) override;
  void requestOtp(OtpChannel channel, QString destination, AccountDone<OtpChallenge> done) override;
  void verifyOtp(QString otpId, QString code, DeviceDetails device, AccountDone<TokenPair> done) override;
  void startBrowserSignIn(BrowserProvider provider, QString codeChallenge, std::optional<quint16> loopbackPort,
                          AccountDone<BrowserStart> done) override;
  void finishBrowserSignIn(QString attemptId, QString code, QString codeVerifier, DeviceDetails device,
                           AccountDone<TokenPair> done) override;
  void refresh(QString refreshToken, AccountDone<TokenPair> done) override;
  void signOut(QString token, AccountDone<void> done) override;
  void me(QString token, AccountDone<AccountInfo> done) override;
  void updateAccount(QString token, std::optional<QString> displayName, std::optional<bool> showPhoto,
                     AccountDone<void> done) override;
  void deleteAccount(QString token, AccountDone<void> done) override;
  void photo(QString token, AccountDone<std::optional<QByteArray>> done) override;
  void setPhoto(QString token, std::optional<QByteArray> bytes, AccountDone<void> done) override;
  void listDevices(QString token, AccountDone<QList<MyDevice>> done) override;
  void describeThisDevice(QString token, QString name, QByteArray publicKey, AccountDone<void> done) override;
  void renameDevice(QString token, QString deviceId, QString name, AccountDone<void> done) override;
  void signOutDevice(QString token, QString deviceId, AccountDone<void> done) override;
  void setUnattended(QString token, std::optional<QString> kind, AccountDone<void> done) override;
  void unattendedTicket(QString token, QString deviceId, QString totp, AccountDone<QString> done) override;
  void totpEnrolled(QString token, AccountDone<bool> done) override;
  void startTotp(QString token, AccountDone<TotpEnrolment> done) override;
  void confirmTotp(QString token, QString code, AccountDone<void> done) override;
  void unattendedEntries(QString token, AccountDone<QList<UnattendedEntry>> done) override;
  void deleteUnattendedEntries(QString token, QString code, std::optional<QStringList> ids,
                               AccountDone<qint64> done) override;
  void disownUnattendedEntry(QString token, QString entryId, AccountDone<void> done) override;
  void reportUnattendedEntry(QString token, QString entryId, QString report, AccountDone<void> done) override;
  void staffBadge(QString token, QString joinId, AccountDone<QString> done) override;
  void setHeardFrom(QString token, QString answer, AccountDone<void> done) override;

  // The decoded JSON value of a success answer, or none for an empty body.
  using Answer = AccountResult<std::optional<Json>>;

 private:
  // One request; the answer's value, or the failure.
  void send(QByteArray method, QString path, std::optional<QString> token, std::optional<Json> body,
            std::move_only_function<void(Answer)> done);
  // A sign-in request: POST without a token; the answer must be an object.
  template <class T>
  void post(QString path, Json body, Read<T> (*read)(const Json&), AccountDone<T> done);
  // A request with the token whose answer is read into T, or ignored.
  template <class T, class Reader>
  void call(QByteArray method, QString path, QString token, std::optional<Json> body, Reader read,
            AccountDone<T> done);
  void ignore(QByteArray method, QString path, QString token, std::optional<Json> body, AccountDone<void> done);

  QString baseAddress_;
  HttpLimits limits_;
  QNetworkAccessManager client_;
};

// True for an https address with a host, or an http one whose host is a loopback address.
[[nodiscard]] bool isServiceAddress(const QUrl& address);
// The id as one percent-encoded path segment.
[[nodiscard]] QString pathSegment(const QString& id);

}  // namespace varno::app
