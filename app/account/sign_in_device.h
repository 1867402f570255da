#pragma once
// What signing in needs of this computer rather than of the account: the place the tokens are kept between
// runs, this device's key pair, its id and description towards the account service, and a way through the
// system browser to an identity provider and back.
#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "account/account_records.h"

namespace varno::app {

struct DeviceKeyPair {
  QByteArray privateKey;
  QByteArray publicKey;
};

// One browser sign-in attempt's way back into the app.
class BrowserSession {
 public:
  virtual ~BrowserSession() = default;
  // The port the browser returns to; none when the provider returns to the app another way.
  [[nodiscard]] virtual std::optional<quint16> loopbackPort() const = 0;
  // Shows the address in the system browser and waits for its return for `attempt`: the path and query it came
  // back to, none when it did not come back (or the address is no web address, or the session was closed), or
  // why the browser could not be shown.
  virtual void open(QString address, QString attempt,
                    std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done) = 0;
  // Stops waiting at once, answering a wait with none, and drops any open connection; closing twice is harmless.
  virtual void close() = 0;
};

class SignInDevice {
 public:
  virtual ~SignInDevice() = default;
  // The stored account secret; none when there is none or it cannot be read.
  virtual void readSecret(std::move_only_function<void(std::optional<QString>)> done) = 0;
  // False when the secret could not be kept.
  virtual void writeSecret(QString secret, std::move_only_function<void(bool)> done) = 0;
  virtual void deleteSecret(std::move_only_function<void()> done) = 0;
  // A new key pair for own-device sessions; none when the core cannot make one.
  virtual void newDeviceKey(std::move_only_function<void(std::optional<DeviceKeyPair>)> done) = 0;
  [[nodiscard]] virtual DeviceDetails details() = 0;
  // A browser session whose way back already listens, or why none could be made.
  [[nodiscard]] virtual std::expected<std::unique_ptr<BrowserSession>, QString> browserSession() = 0;
};

}  // namespace varno::app
