#include "account/system_sign_in_device.h"

#include <QRandomGenerator>

#include <array>

#include "api_client.h"
#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"

namespace varno::app {
namespace {

bool storeAvailable() {
  const auto available = accountSecretAvailable();
  return available && *available;
}

QByteArray byteArrayOf(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

SystemSignInDevice::SystemSignInDevice(QSettings& store, LaunchProgram launch)
    : store_(store), launch_(std::move(launch)) {}

void SystemSignInDevice::readSecret(std::move_only_function<void(std::optional<QString>)> done) {
  if (!storeAvailable()) return done(std::nullopt);
  accountSecretRead([done = std::move(done)](Outcome<std::optional<std::string>, NoFailure> secret) mutable {
    if (!secret || !*secret) return done(std::nullopt);
    done(QString::fromStdString(**secret));
  });
}

void SystemSignInDevice::writeSecret(QString secret, std::move_only_function<void(bool)> done) {
  if (!storeAvailable()) return done(false);
  accountSecretWrite(secret.toStdString(),
                     [done = std::move(done)](Outcome<bool, NoFailure> kept) mutable { done(kept && *kept); });
}

void SystemSignInDevice::deleteSecret(std::move_only_function<void()> done) {
  if (!storeAvailable()) return done();
  accountSecretDelete([done = std::move(done)](Outcome<void, NoFailure>) mutable { done(); });
}

void SystemSignInDevice::newDeviceKey(std::move_only_function<void(std::optional<DeviceKeyPair>)> done) {
  app::newDeviceKey([done = std::move(done)](Outcome<api::DeviceKey, api::ShareFailure> key) mutable {
    if (!key) return done(std::nullopt);
    done(DeviceKeyPair{.privateKey = byteArrayOf(key->private_key), .publicKey = byteArrayOf(key->public_key)});
  });
}

DeviceDetails SystemSignInDevice::details() {
  const auto version = appVersion();
  const auto zone = deviceTimeZone();
  return {.deviceId = deviceId(),
          .platform = QStringLiteral("linux"),
          .appVersion = version ? QString::fromStdString(*version) : QString(),
          .timeZone = zone ? QString::fromStdString(*zone) : QString()};
}

std::expected<std::unique_ptr<BrowserSession>, QString> SystemSignInDevice::browserSession() {
  auto browser = LoopbackBrowser::listen(launch_);
  if (!browser) return std::unexpected(browser.error());
  return std::unique_ptr<BrowserSession>(std::move(*browser));
}

QString SystemSignInDevice::deviceId() {
  const QString stored = read_setting(store_, keys::account_device_id).toString();
  if (!stored.isEmpty()) return stored;
  std::array<quint32, 4> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  const QString id = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random.data()), 16).toHex());
  write_setting(store_, keys::account_device_id, id);
  return id;
}

}  // namespace varno::app
