#include "account/account_records.h"

#include <QStringDecoder>
#include <QUrl>

#include <array>

namespace varno::app {
namespace {

QString fromJson(const Json& text) { return QString::fromStdString(text.get<std::string>()); }

// Reads the members of one object; the first fault is kept and every later read gives an empty value.
class Fields {
 public:
  explicit Fields(const Json& value, const char* record) : value_(value) {
    if (!value.is_object()) fault_ = QString::fromLatin1(record) + QStringLiteral(" is not an object");
  }

  QString text(const char* key) {
    const Json* v = member(key);
    if (v && v->is_string()) return fromJson(*v);
    fail(key, "a text");
    return {};
  }
  // Text or null; missing and null give the empty text.
  QString optionalText(const char* key) {
    const auto v = nullable(key, &Json::is_string, "a text or null");
    return v ? fromJson(*v) : QString();
  }
  bool flag(const char* key, bool otherwise) {
    const auto v = nullable(key, &Json::is_boolean, "a boolean or null");
    return v ? v->get<bool>() : otherwise;
  }
  QDateTime time(const char* key) {
    const QString t = text(key);
    if (!fault_.isEmpty()) return {};
    if (auto parsed = readIsoTime(t)) return *parsed;
    fail(key, "an ISO-8601 time");
    return {};
  }
  // A time when the value is a text, none for any other value.
  std::optional<QDateTime> timeIfText(const char* key) {
    const Json* v = member(key);
    if (!v || !v->is_string()) return std::nullopt;
    if (auto parsed = readIsoTime(fromJson(*v))) return parsed;
    fail(key, "an ISO-8601 time");
    return std::nullopt;
  }
  const Json* list(const char* key) {
    const Json* v = member(key);
    if (v && v->is_array()) return v;
    fail(key, "a list");
    return nullptr;
  }
  // A list or null; none when missing or null.
  const Json* optionalList(const char* key) { return nullable(key, &Json::is_array, "a list or null"); }
  // Read only to test its type.
  void checkText(const char* key) { (void)optionalText(key); }

  void fail(const char* key, const char* wanted) {
    if (fault_.isEmpty()) fault_ = QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(wanted));
  }
  [[nodiscard]] bool ok() const { return fault_.isEmpty(); }
  [[nodiscard]] const QString& fault() const { return fault_; }

 private:
  const Json* member(const char* key) const {
    if (!fault_.isEmpty()) return nullptr;
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }
  const Json* nullable(const char* key, bool (Json::*is)() const noexcept, const char* wanted) {
    const Json* v = member(key);
    if (!v || v->is_null()) return nullptr;
    if ((v->*is)()) return v;
    fail(key, wanted);
    return nullptr;
  }

  const Json& value_;
  QString fault_;
};

template <class T>
Read<T> result(const Fields& f, T record) {
  if (!f.ok()) return std::unexpected(f.fault());
  return record;
}

}  // namespace

bool AccountError::signedOut() const {
  static const std::array<QLatin1String, 5> codes{QLatin1String("signed_in_elsewhere"), QLatin1String("signed_out"),
                                                  QLatin1String("refresh_reused"), QLatin1String("expired"),
                                                  QLatin1String("invalid_token")};
  return std::ranges::find(codes, code) != codes.end();
}

std::optional<QString> accountErrorCode(const AccountFailure& failure) {
  if (const auto* error = std::get_if<AccountError>(&failure)) return error->code;
  return std::nullopt;
}

QString failureText(const AccountFailure& failure) {
  if (const auto* error = std::get_if<AccountError>(&failure)) return error->text();
  return std::get<OtherFailure>(failure).text;
}

QString wireName(OtpChannel channel) {
  return channel == OtpChannel::phone ? QStringLiteral("phone") : QStringLiteral("email");
}

QString wireName(BrowserProvider provider) {
  return provider == BrowserProvider::google ? QStringLiteral("google") : QStringLiteral("line");
}

QString wireName(SignInWay way) {
  switch (way) {
    case SignInWay::phone: return QStringLiteral("phone");
    case SignInWay::email: return QStringLiteral("email");
    case SignInWay::line: return QStringLiteral("line");
    case SignInWay::google: return QStringLiteral("google");
    case SignInWay::apple: return QStringLiteral("apple");
  }
  return {};
}

QString isoText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QDateTime> readIsoTime(const QString& text) {
  // A date alone, or a time without its date, is no instant.
  if (text.size() < 16 || text[10] != QLatin1Char('T')) return std::nullopt;
  const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

std::optional<QByteArray> readBase64(const QString& text) {
  const QByteArray ascii = text.toLatin1();
  if (text.size() % 4 != 0 || QString::fromLatin1(ascii) != text) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

Json TokenPair::toJson() const {
  Json out = Json::object();
  out["access_token"] = accessToken.toStdString();
  out["access_expires_at"] = isoText(accessExpiresAt).toStdString();
  out["refresh_token"] = refreshToken.toStdString();
  return out;
}

AccountInfo AccountInfo::copyWith(std::optional<QString> name, std::optional<bool> photo,
                                  std::optional<bool> show) const {
  AccountInfo copy = *this;
  if (name) copy.displayName = *name;
  if (photo) copy.hasPhoto = *photo;
  if (show) copy.showPhoto = *show;
  return copy;
}

Json DeviceDetails::toJson() const {
  Json out = Json::object();
  out["device_id"] = deviceId.toStdString();
  out["platform"] = platform.toStdString();
  out["app_version"] = appVersion.toStdString();
  out["time_zone"] = timeZone.toStdString();
  return out;
}

AccountResult<std::optional<Json>> readAnswer(int status, const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder(body);
  if (decoder.hasError()) return std::unexpected(AccountError{QStringLiteral("network")});
  std::optional<Json> value;
  if (!text.isEmpty()) {
    Json parsed = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (parsed.is_discarded()) return std::unexpected(AccountError{QStringLiteral("network")});
    value = std::move(parsed);
  }
  if (status >= 200 && status <= 299) return value;
  if (value && value->is_object() && value->contains("code") && (*value)["code"].is_string())
    return std::unexpected(AccountError{QString::fromStdString((*value)["code"].get<std::string>())});
  return std::unexpected(AccountError{QStringLiteral("http_") + QString::number(status)});
}

Read<TokenPair> readTokenPair(const Json& value) {
  Fields f(value, "the token pair");
  TokenPair pair{.accessToken = f.text("access_token"), .accessExpiresAt = f.time("access_expires_at")};
  pair.refreshToken = f.text("refresh_token");
  pair.accountCreated = f.flag("account_created", false);
  return result(f, std::move(pair));
}

Read<AccountInfo> readAccountInfo(const Json& value) {
  Fields f(value, "the account");
  AccountInfo info{.accountId = f.text("account_id")};
  info.displayName = f.optionalText("display_name");
  if (const Json* identities = f.optionalList("identities")) {
    for (const auto& element : *identities) {
      Fields m(element, "an identity");
      SignInMethod method{.method = m.text("method")};
      method.label = m.optionalText("label");
      if (!m.ok()) return std::unexpected(m.fault());
      info.identities.push_back(std::move(method));
    }
  }
  info.isStaff = f.flag("is_staff", false);
  info.showPhoto = f.flag("show_photo", true);
  info.hasPhoto = f.flag("has_photo", false);
  return result(f, std::move(info));
}

Read<MyDevice> readMyDevice(const Json& value) {
  Fields f(value, "a device");
  MyDevice device{.deviceId = f.text("device_id")};
  device.name = f.optionalText("name");
  device.platform = f.optionalText("platform");
  f.checkText("app_version");
  device.lastActiveAt = f.time("last_active_at");
  device.thisDevice = f.flag("this_device", false);
  if (const auto it = value.find("device_key"); f.ok() && it != value.end() && it->is_string()) {
    device.deviceKey = readBase64(fromJson(*it));
    if (!device.deviceKey) f.fail("device_key", "standard base64");
  }
  if (const QString kind = f.optionalText("unattended"); f.ok() && value.contains("unattended") &&
                                                         value["unattended"].is_string())
    device.unattended = kind;
  return result(f, std::move(device));
}

Read<UnattendedEntry> readUnattendedEntry(const Json& value) {
  Fields f(value, "an entry");
  UnattendedEntry entry{.id = f.text("id"), .at = f.time("at")};
  f.checkText("from_device_id");
  entry.fromName = f.optionalText("from_name");
  entry.toDeviceId = f.optionalText("to_device_id");
  entry.toName = f.optionalText("to_name");
  entry.outcome = f.text("outcome");
  entry.endedAt = f.timeIfText("ended_at");
  entry.notMeAt = f.timeIfText("not_me_at");
  return result(f, std::move(entry));
}

Read<TotpEnrolment> readTotpEnrolment(const Json& value) {
  Fields f(value, "the authenticator enrolment");
  TotpEnrolment enrolment{.secret = f.text("secret")};
  enrolment.url = f.text("url");
  return result(f, std::move(enrolment));
}

Read<OtpChallenge> readOtpChallenge(const Json& value) {
  Fields f(value, "the code challenge");
  OtpChallenge challenge{.otpId = f.text("otp_id")};
  challenge.resendAfter = f.time("resend_after");
  return result(f, std::move(challenge));
}

Read<BrowserStart> readBrowserStart(const Json& value) {
  Fields f(value, "the browser start");
  BrowserStart start{.attemptId = f.text("attempt_id")};
  start.authorizeAddress = f.text("authorize_url");
  if (f.ok() && !QUrl(start.authorizeAddress, QUrl::StrictMode).isValid()) f.fail("authorize_url", "an address");
  return result(f, std::move(start));
}

}  // namespace varno::app
