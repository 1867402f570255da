#pragma once
// What the account service answers, read strictly from its JSON: a required key that is missing or of another
// type, a time that is no ISO-8601 text or base64 that does not decode makes the answer malformed. Also the
// failure of every account operation.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace varno::app {

using Json = nlohmann::ordered_json;

// A failure the service, the network or the answer's transport caused; `code` says which (the service's own
// "code", "http_" and the status, "network", ...).
struct AccountError {
  QString code;
  // Codes that mean the session is no longer valid.
  [[nodiscard]] bool signedOut() const;
  [[nodiscard]] QString text() const { return QStringLiteral("AccountError(") + code + QLatin1Char(')'); }
};

// Any other failure: an answer that is not what the operation reads, a browser that could not be started.
struct OtherFailure {
  QString text;
};

using AccountFailure = std::variant<AccountError, OtherFailure>;

template <class T>
using AccountResult = std::expected<T, AccountFailure>;
template <class T>
using AccountDone = std::move_only_function<void(AccountResult<T>)>;

// The code of an AccountError failure, none for any other failure.
[[nodiscard]] std::optional<QString> accountErrorCode(const AccountFailure& failure);
[[nodiscard]] QString failureText(const AccountFailure& failure);

enum class OtpChannel { phone, email };
enum class BrowserProvider { google, line };
enum class SignInWay { phone, email, line, google, apple };

[[nodiscard]] QString wireName(OtpChannel channel);
[[nodiscard]] QString wireName(BrowserProvider provider);
[[nodiscard]] QString wireName(SignInWay way);

struct TokenPair {
  QString accessToken{};
  QDateTime accessExpiresAt{};
  QString refreshToken{};
  bool accountCreated = false;
  // The first three keys; the expiry in UTC with milliseconds and "Z".
  [[nodiscard]] Json toJson() const;
};

struct SignInMethod {
  QString method{};
  QString label{};
};

struct AccountInfo {
  QString accountId{};
  QString displayName{};
  QList<SignInMethod> identities{};
  bool isStaff = false;
  bool showPhoto = true;
  bool hasPhoto = false;
  [[nodiscard]] AccountInfo copyWith(std::optional<QString> displayName, std::optional<bool> hasPhoto,
                                     std::optional<bool> showPhoto) const;
};

struct MyDevice {
  QString deviceId{};
  QString name{};
  QString platform{};
  QDateTime lastActiveAt{};
  bool thisDevice = false;
  std::optional<QByteArray> deviceKey{};
  std::optional<QString> unattended{};
};

struct UnattendedEntry {
  QString id{};
  QDateTime at{};
  QString fromName{};
  QString toName{};
  // Kept so that a "Not me" pressed on the entered computer itself turns entering without approval off there.
  QString toDeviceId{};
  QString outcome{};
  std::optional<QDateTime> endedAt{};
  std::optional<QDateTime> notMeAt{};
};

struct TotpEnrolment {
  QString secret{};
  QString url{};
};

struct OtpChallenge {
  QString otpId{};
  QDateTime resendAfter{};
};

struct BrowserStart {
  QString attemptId{};
  QString authorizeAddress{};
};

struct DeviceDetails {
  QString deviceId;
  QString platform;
  QString appVersion;
  QString timeZone;
  [[nodiscard]] Json toJson() const;
};

// What an answer of the service says, from its status and body: the decoded JSON value of a success (none for an
// empty body), the service's own "code" or the status as the failure, or "network" for a body that is no UTF-8 or
// no JSON.
[[nodiscard]] AccountResult<std::optional<Json>> readAnswer(int status, const QByteArray& body);

// Each reader gives the record, or why the value is malformed.
template <class T>
using Read = std::expected<T, QString>;

[[nodiscard]] Read<TokenPair> readTokenPair(const Json& value);
[[nodiscard]] Read<AccountInfo> readAccountInfo(const Json& value);
[[nodiscard]] Read<MyDevice> readMyDevice(const Json& value);
[[nodiscard]] Read<UnattendedEntry> readUnattendedEntry(const Json& value);
[[nodiscard]] Read<TotpEnrolment> readTotpEnrolment(const Json& value);
[[nodiscard]] Read<OtpChallenge> readOtpChallenge(const Json& value);
[[nodiscard]] Read<BrowserStart> readBrowserStart(const Json& value);

// ISO-8601 in UTC with milliseconds and "Z", as the service and the stored secret carry times.
[[nodiscard]] QString isoText(const QDateTime& time);
// An ISO-8601 date and time; one without a zone is local time. None for any other text.
[[nodiscard]] std::optional<QDateTime> readIsoTime(const QString& text);
// Standard base64 with padding; none when the text is not exactly that.
[[nodiscard]] std::optional<QByteArray> readBase64(const QString& text);

}  // namespace varno::app
