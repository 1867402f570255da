#include "account/http_account_api.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "common/services/core_services.h"

namespace varno::app {
namespace {

AccountError network() { return {QStringLiteral("network")}; }

OtherFailure malformed(const QString& why) { return {QStringLiteral("malformed answer: ") + why}; }

std::string utf8(const QString& text) { return text.toStdString(); }

// Failures of the connection itself rather than an answer with an error status.
bool transportFailed(QNetworkReply::NetworkError error) {
  return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
         error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// The answer an operation reads must be an object.
Read<const Json*> object(const std::optional<Json>& value) {
  if (!value || !value->is_object()) return std::unexpected(QStringLiteral("the answer is not an object"));
  return &*value;
}

}  // namespace

bool isServiceAddress(const QUrl& address) {
  if (!address.isValid() || address.host().isEmpty()) return false;
  if (address.scheme() == QLatin1String("https")) return true;
  if (address.scheme() != QLatin1String("http")) return false;
  return address.host() == QLatin1String("localhost") || QHostAddress(address.host()).isLoopback();
}

QString pathSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

HttpAccountApi::HttpAccountApi(QString baseAddress, HttpLimits limits, QObject* parent)
    : QObject(parent), baseAddress_(std::move(baseAddress)), limits_(limits) {}

void HttpAccountApi::send(QByteArray method, QString path, std::optional<QString> token, std::optional<Json> body,
                          std::move_only_function<void(Answer)> done) {
  auto finish = std::make_shared<std::move_only_function<void(Answer)>>(std::move(done));
  const QUrl address(baseAddress_ + path, QUrl::StrictMode);
  if (!isServiceAddress(address)) {
    ask_note(QStringLiteral("account service address refused: ") + baseAddress_);
    // Answered from the loop, like every other completion.
    QMetaObject::invokeMethod(this, [finish] { (*finish)(std::unexpected(network())); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(address);
  request.setRawHeader("accept", "application/json");
  if (token) request.setRawHeader("authorization", "Bearer " + token->toUtf8());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  QNetworkReply* reply = nullptr;
  if (body) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    reply = client_.sendCustomRequest(request, method, QByteArray::fromStdString(body->dump()));
  } else {
    reply = client_.sendCustomRequest(request, method);
  }

  struct Progress {
    QByteArray received;
    bool headSeen = false;
    bool cutShort = false;  // timed out or too large
  };
  auto progress = std::make_shared<Progress>();
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  timer->start(limits_.connect);
  const qint64 cap = limits_.answerBytes;
  const auto cut = [reply, progress] {
    progress->cutShort = true;
    reply->abort();
  };
  connect(timer, &QTimer::timeout, reply, cut);
  connect(reply, &QNetworkReply::requestSent, timer, [timer, limit = limits_.head] { timer->start(limit); });
  connect(reply, &QNetworkReply::metaDataChanged, timer, [timer, reply, progress, cut, cap, limit = limits_.body] {
    if (!progress->headSeen) timer->start(limit);
    progress->headSeen = true;
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > cap) cut();
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, cut, cap] {
    progress->received += reply->readAll();
    if (progress->received.size() > cap) cut();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, progress, finish] {
    reply->deleteLater();
    if (!progress->cutShort) progress->received += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (progress->cutShort || !status.isValid() || transportFailed(reply->error())) {
      ask_note(QStringLiteral("account service: ") + reply->errorString());
      return (*finish)(std::unexpected(network()));
    }
    (*finish)(readAnswer(status.toInt(), progress->received));
  });
}

template <class T>
void HttpAccountApi::post(QString path, Json body, Read<T> (*read)(const Json&), AccountDone<T> done) {
  send("POST", std::move(path), std::nullopt, std::move(body), [read, done = std::move(done)](Answer answer) mutable {
    if (!answer) return done(std::unexpected(std::move(answer.error())));
    const auto value = object(*answer);
    if (!value) return done(std::unexpected(malformed(value.error())));
    auto record = read(**value);
    if (!record) return done(std::unexpected(malformed(record.error())));
    done(std::move(*record));
  });
}

template <class T, class Reader>
void HttpAccountApi::call(QByteArray method, QString path, QString token, std::optional<Json> body, Reader read,
                          AccountDone<T> done) {
  send(std::move(method), std::move(path), std::move(token), std::move(body),
       [read = std::move(read), done = std::move(done)](Answer answer) mutable {
         if (!answer) return done(std::unexpected(std::move(answer.error())));
         Read<T> record = read(*answer);
         if (!record) return done(std::unexpected(malformed(record.error())));
         done(std::move(*record));
       });
}

void HttpAccountApi::ignore(QByteArray method, QString path, QString token, std::optional<Json> body,
                            AccountDone<void> done) {
  send(std::move(method), std::move(path), std::move(token), std::move(body),
       [done = std::move(done)](Answer answer) mutable {
         if (!answer) return done(std::unexpected(std::move(answer.error())));
         done({});
       });
}

void HttpAccountApi::signInMethods(AccountDone<std::vector<SignInWay>> done) {
  send("GET", QStringLiteral("/v1/auth/methods"), std::nullopt, std::nullopt,
       [done = std::move(done)](Answer answer) mutable {
         if (!answer) return done(std::unexpected(std::move(answer.error())));
         const auto value = object(*answer);
         if (!value) return done(std::unexpected(malformed(value.error())));
         std::vector<SignInWay> ways;
         const auto list = (*value)->find("methods");
         if (list != (*value)->end() && !list->is_null()) {
           if (!list->is_array()) return done(std::unexpected(malformed(QStringLiteral("\"methods\" is not a list"))));
           for (const auto way : {SignInWay::phone, SignInWay::email, SignInWay::line, SignInWay::google,
                                  SignInWay::apple})
             if (std::ranges::find(*list, Json(utf8(wireName(way)))) != list->end()) ways.push_back(way);
         }
         done(std::move(ways));
       });
}

void HttpAccountApi::requestOtp(OtpChannel channel, QString destination, AccountDone<OtpChallenge> done) {
  Json body = Json::object();
  body["channel"] = utf8(wireName(channel));
  body["destination"] = utf8(destination.trimmed());
  post(QStringLiteral("/v1/auth/otp/request"), std::move(body), &readOtpChallenge, std::move(done));
}

void HttpAccountApi::verifyOtp(QString otpId, QString code, DeviceDetails device, AccountDone<TokenPair> done) {
  Json body = Json::object();
  body["otp_id"] = utf8(otpId);
  body["code"] = utf8(code);
  body["device"] = device.toJson();
  post(QStringLiteral("/v1/auth/otp/verify"), std::move(body), &readTokenPair, std::move(done));
}

void HttpAccountApi::startBrowserSignIn(BrowserProvider provider, QString codeChallenge,
                                        std::optional<quint16> loopbackPort, AccountDone<BrowserStart> done) {
  Json body = Json::object();
  body["provider"] = utf8(wireName(provider));
  body["code_challenge"] = utf8(codeChallenge);
  body["return_to"] = loopbackPort ? "loopback" : "app";
  if (loopbackPort) body["port"] = *loopbackPort;
  post(QStringLiteral("/v1/auth/web/start"), std::move(body), &readBrowserStart, std::move(done));
}

void HttpAccountApi::finishBrowserSignIn(QString attemptId, QString code, QString codeVerifier, DeviceDetails device,
                                         AccountDone<TokenPair> done) {
  Json body = Json::object();
  body["attempt_id"] = utf8(attemptId);
  body["code"] = utf8(code);
  body["code_verifier"] = utf8(codeVerifier);
  body["device"] = device.toJson();
  post(QStringLiteral("/v1/auth/web/finish"), std::move(body), &readTokenPair, std::move(done));
}

void HttpAccountApi::refresh(QString refreshToken, AccountDone<TokenPair> done) {
  Json body = Json::object();
  body["refresh_token"] = utf8(refreshToken);
  post(QStringLiteral("/v1/auth/refresh"), std::move(body), &readTokenPair, std::move(done));
}

void HttpAccountApi::signOut(QString token, AccountDone<void> done) {
  ignore("POST", QStringLiteral("/v1/auth/sign-out"), std::move(token), std::nullopt, std::move(done));
}

void HttpAccountApi::me(QString token, AccountDone<AccountInfo> done) {
  call<AccountInfo>("GET", QStringLiteral("/v1/me"), std::move(token), std::nullopt,
                    [](const std::optional<Json>& value) -> Read<AccountInfo> {
                      const auto o = object(value);
                      if (!o) return std::unexpected(o.error());
                      return readAccountInfo(**o);
                    },
                    std::move(done));
}

void HttpAccountApi::updateAccount(QString token, std::optional<QString> displayName, std::optional<bool> showPhoto,
                                   AccountDone<void> done) {
  Json body = Json::object();
  if (displayName) body["display_name"] = utf8(*displayName);
  if (showPhoto) body["show_photo"] = *showPhoto;
  ignore("PATCH", QStringLiteral("/v1/me"), std::move(token), std::move(body), std::move(done));
}

void HttpAccountApi::deleteAccount(QString token, AccountDone<void> done) {
  ignore("DELETE", QStringLiteral("/v1/me"), std::move(token), std::nullopt, std::move(done));
}

void HttpAccountApi::photo(QString token, AccountDone<std::optional<QByteArray>> done) {
  send("GET", QStringLiteral("/v1/me/photo"), std::move(token), std::nullopt,
       [done = std::move(done)](Answer answer) mutable {
         if (!answer) {
           if (accountErrorCode(answer.error()) == QStringLiteral("no_photo")) return done(std::nullopt);
           return done(std::unexpected(std::move(answer.error())));
         }
         const auto value = object(*answer);
         if (!value) return done(std::unexpected(malformed(value.error())));
         const auto photo = (*value)->find("photo");
         if (photo == (*value)->end() || !photo->is_string())
           return done(std::unexpected(malformed(QStringLiteral("\"photo\" is not a text"))));
         auto bytes = readBase64(QString::fromStdString(photo->get<std::string>()));
         if (!bytes) return done(std::unexpected(malformed(QStringLiteral("\"photo\" is not standard base64"))));
         done(std::optional<QByteArray>(std::move(*bytes)));
       });
}

void HttpAccountApi::setPhoto(QString token, std::optional<QByteArray> bytes, AccountDone<void> done) {
  if (!bytes) return ignore("DELETE", QStringLiteral("/v1/me/photo"), std::move(token), std::nullopt, std::move(done));
  Json body = Json::object();
  body["photo"] = bytes->toBase64().toStdString();
  ignore("PUT", QStringLiteral("/v1/me/photo"), std::move(token), std::move(body), std::move(done));
}

namespace {

// A required list of objects under `key`, each read into T, in the service's order.
template <class T>
Read<QList<T>> readList(const std::optional<Json>& value, const char* key, Read<T> (*read)(const Json&)) {
  const auto o = object(value);
  if (!o) return std::unexpected(o.error());
  const auto list = (*o)->find(key);
  if (list == (*o)->end() || !list->is_array())
    return std::unexpected(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
  QList<T> out;
  for (const auto& element : *list) {
    auto record = read(element);
    if (!record) return std::unexpected(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

// A required member of type `is` under `key`.
template <class T>
Read<T> readMember(const std::optional<Json>& value, const char* key, bool (Json::*is)() const noexcept,
                   const char* wanted) {
  const auto o = object(value);
  if (!o) return std::unexpected(o.error());
  const auto member = (*o)->find(key);
  if (member == (*o)->end() || !((*member).*is)())
    return std::unexpected(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(wanted)));
  if constexpr (std::is_same_v<T, QString>) return QString::fromStdString(member->template get<std::string>());
  else return member->template get<T>();
}

}  // namespace

void HttpAccountApi::listDevices(QString token, AccountDone<QList<MyDevice>> done) {
  call<QList<MyDevice>>("GET", QStringLiteral("/v1/me/devices"), std::move(token), std::nullopt,
                        [](const std::optional<Json>& v) { return readList(v, "devices", &readMyDevice); },
                        std::move(done));
}

void HttpAccountApi::describeThisDevice(QString token, QString name, QByteArray publicKey, AccountDone<void> done) {
  Json body = Json::object();
  body["name"] = utf8(name);
  body["device_key"] = publicKey.toBase64().toStdString();
  ignore("PUT", QStringLiteral("/v1/me/devices/this"), std::move(token), std::move(body), std::move(done));
}

void HttpAccountApi::renameDevice(QString token, QString deviceId, QString name, AccountDone<void> done) {
  Json body = Json::object();
  body["name"] = utf8(name);
  ignore("PUT", QStringLiteral("/v1/me/devices/") + pathSegment(deviceId) + QStringLiteral("/name"),
         std::move(token), std::move(body), std::move(done));
}

void HttpAccountApi::signOutDevice(QString token, QString deviceId, AccountDone<void> done) {
  ignore("DELETE", QStringLiteral("/v1/me/devices/") + pathSegment(deviceId), std::move(token), std::nullopt,
         std::move(done));
}

void HttpAccountApi::setUnattended(QString token, std::optional<QString> kind, AccountDone<void> done) {
  Json body = Json::object();
  body["kind"] = kind ? Json(utf8(*kind)) : Json();
  ignore("PUT", QStringLiteral("/v1/me/devices/this/unattended"), std::move(token), std::move(body),
         std::move(done));
}

void HttpAccountApi::unattendedTicket(QString token, QString deviceId, QString totp, AccountDone<QString> done) {
  Json body = Json::object();
  body["totp"] = utf8(totp);
  call<QString>("POST",
                QStringLiteral("/v1/me/devices/") + pathSegment(deviceId) + QStringLiteral("/unattended-ticket"),
                std::move(token), std::move(body),
                [](const std::optional<Json>& v) {
                  return readMember<QString>(v, "ticket", &Json::is_string, "a text");
                },
                std::move(done));
}

void HttpAccountApi::totpEnrolled(QString token, AccountDone<bool> done) {
  call<bool>("GET", QStringLiteral("/v1/me/unattended-totp"), std::move(token), std::nullopt,
             [](const std::optional<Json>& v) {
               return readMember<bool>(v, "enrolled", &Json::is_boolean, "a boolean");
             },
             std::move(done));
}

void HttpAccountApi::startTotp(QString token, AccountDone<TotpEnrolment> done) {
  call<TotpEnrolment>("POST", QStringLiteral("/v1/me/unattended-totp"), std::move(token), Json::object(),
                      [](const std::optional<Json>& v) -> Read<TotpEnrolment> {
                        const auto o = object(v);
                        if (!o) return std::unexpected(o.error());
                        return readTotpEnrolment(**o);
                      },
                      std::move(done));
}

void HttpAccountApi::confirmTotp(QString token, QString code, AccountDone<void> done) {
  Json body = Json::object();
  body["code"] = utf8(code);
  ignore("POST", QStringLiteral("/v1/me/unattended-totp/confirm"), std::move(token), std::move(body),
         std::move(done));
}

void HttpAccountApi::unattendedEntries(QString token, AccountDone<QList<UnattendedEntry>> done) {
  call<QList<UnattendedEntry>>(
      "GET", QStringLiteral("/v1/me/unattended-entries"), std::move(token), std::nullopt,
      [](const std::optional<Json>& v) { return readList(v, "entries", &readUnattendedEntry); }, std::move(done));
}

void HttpAccountApi::deleteUnattendedEntries(QString token, QString code, std::optional<QStringList> ids,
                                             AccountDone<qint64> done) {
  Json body = Json::object();
  body["code"] = utf8(code);
  if (ids) {
    Json list = Json::array();
    for (const auto& id : *ids) list.push_back(utf8(id));
    body["ids"] = std::move(list);
  }
  call<qint64>("POST", QStringLiteral("/v1/me/unattended-entries/delete"), std::move(token), std::move(body),
               [](const std::optional<Json>& v) -> Read<qint64> {
                 const auto o = object(v);
                 if (!o) return std::unexpected(o.error());
                 const auto deleted = (*o)->find("deleted");
                 if (deleted == (*o)->end() || deleted->is_null()) return 0;
                 if (!deleted->is_number()) return std::unexpected(QStringLiteral("\"deleted\" is not a number"));
                 const double count = deleted->get<double>();
                 // Far beyond any history; keeps the conversion defined.
                 if (!(count > -1e15 && count < 1e15)) return std::unexpected(QStringLiteral("\"deleted\" is out of range"));
                 return static_cast<qint64>(count);
               },
               std::move(done));
}

void HttpAccountApi::disownUnattendedEntry(QString token, QString entryId, AccountDone<void> done) {
  ignore("POST", QStringLiteral("/v1/me/unattended-entries/") + pathSegment(entryId) + QStringLiteral("/not-me"),
         std::move(token), Json::object(), std::move(done));
}

void HttpAccountApi::reportUnattendedEntry(QString token, QString entryId, QString report, AccountDone<void> done) {
  Json body = Json::object();
  body["report"] = utf8(report);
  ignore("PUT", QStringLiteral("/v1/me/unattended-entries/") + pathSegment(entryId), std::move(token),
         std::move(body), std::move(done));
}

void HttpAccountApi::staffBadge(QString token, QString joinId, AccountDone<QString> done) {
  Json body = Json::object();
  body["join_id"] = utf8(joinId);
  call<QString>("POST", QStringLiteral("/v1/me/staff-badge"), std::move(token), std::move(body),
                [](const std::optional<Json>& v) {
                  return readMember<QString>(v, "badge", &Json::is_string, "a text");
                },
                std::move(done));
}

void HttpAccountApi::setHeardFrom(QString token, QString answer, AccountDone<void> done) {
  Json body = Json::object();
  body["answer"] = utf8(answer);
  ignore("PUT", QStringLiteral("/v1/me/heard-from"), std::move(token), std::move(body), std::move(done));
}

}  // namespace varno::app
