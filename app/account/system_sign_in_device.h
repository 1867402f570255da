#pragma once
// Signing in on this computer: the account secret in the core's secret store, key pairs from the core, this
// device's id in the settings store, and the browser started as a child process with the address as its one
// argument.
#include <QSettings>

#include "account/loopback_browser.h"
#include "account/sign_in_device.h"

namespace varno::app {

class SystemSignInDevice final : public SignInDevice {
 public:
  // The store belongs to the caller and outlives the device.
  explicit SystemSignInDevice(QSettings& store, LaunchProgram launch = launchProcess());

  void readSecret(std::move_only_function<void(std::optional<QString>)> done) override;
  void writeSecret(QString secret, std::move_only_function<void(bool)> done) override;
  void deleteSecret(std::move_only_function<void()> done) override;
  void newDeviceKey(std::move_only_function<void(std::optional<DeviceKeyPair>)> done) override;
  [[nodiscard]] DeviceDetails details() override;
  [[nodiscard]] std::expected<std::unique_ptr<BrowserSession>, QString> browserSession() override;

 private:
  // Made once, at the first sign-in, and kept after signing out.
  QString deviceId();

  QSettings& store_;
  LaunchProgram launch_;
};

}  // namespace varno::app
