#pragma once
// The UI's one door to VNC: starting a session with the core, the core's address check and password store,
// and the running session as the screens see it. The core is behind these interfaces so that tests can stand
// in for it.
#include <QSize>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "api_types.h"
#include "vnc/vnc_device.h"

namespace varno::app {

// One running VNC session. The getters are cheap synchronous calls: the session screen polls them.
class VncConnection {
 public:
  virtual ~VncConnection() = default;
  [[nodiscard]] virtual QSize screenSize() = 0;
  [[nodiscard]] virtual bool waitingForPicture() = 0;
  [[nodiscard]] virtual std::uint32_t updatesShown() = 0;  // a running count that wraps
  [[nodiscard]] virtual QString remoteName() = 0;
  virtual void setOnScreen(bool on) = 0;
  // A small copy of the current picture whose longer side is at most `largest_side`; none before the first.
  [[nodiscard]] virtual std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) = 0;
  virtual void setKeyboardActive(bool on) = 0;
  virtual void releaseKeys() = 0;
  virtual void nextLanguage() = 0;
  virtual void sendKeyboard(std::uint32_t usage, bool down) = 0;
  virtual void sendKeyboardTyped(std::uint32_t usage, bool down, const std::optional<QString>& typed) = 0;
  virtual void sendText(const QString& text) = 0;
  // x and y from 0 to 1 across the picture; buttons: bit 0 left, bit 1 middle, bit 2 right.
  virtual void sendPointer(std::uint8_t buttons, float x, float y) = 0;
  // Positive up, negative down.
  virtual void sendWheel(std::int32_t steps) = 0;
  // Completes with none when the session ended without a failure.
  virtual void waitUntilEnded(std::move_only_function<void(std::optional<api::VncFailure>)> done) = 0;
  virtual void stop(std::move_only_function<void()> done) = 0;
};

using VncConnected = std::expected<std::shared_ptr<VncConnection>, api::VncFailure>;

class VncApi {
 public:
  virtual ~VncApi() = default;
  // `user` is the trimmed user name for a Mac and none otherwise; the password goes as typed, possibly empty.
  virtual void connect(const VncDevice& device, const QString& password, const std::optional<QString>& user,
                       std::move_only_function<void(VncConnected)> done) = 0;
  [[nodiscard]] virtual api::VncAddressCheck checkAddress(const QString& address) = 0;
  [[nodiscard]] virtual bool canRememberPasswords() = 0;
  virtual void savedPassword(const QString& key, std::move_only_function<void(std::optional<QString>)> done) = 0;
  virtual void rememberPassword(const QString& key, const QString& password, std::move_only_function<void()> done) = 0;
  virtual void forgetPassword(const QString& key, std::move_only_function<void()> done) = 0;
};

// The core's VNC, through the call layer.
class CoreVncApi : public VncApi {
 public:
  void connect(const VncDevice& device, const QString& password, const std::optional<QString>& user,
               std::move_only_function<void(VncConnected)> done) override;
  [[nodiscard]] api::VncAddressCheck checkAddress(const QString& address) override;
  [[nodiscard]] bool canRememberPasswords() override;
  void savedPassword(const QString& key, std::move_only_function<void(std::optional<QString>)> done) override;
  void rememberPassword(const QString& key, const QString& password, std::move_only_function<void()> done) override;
  void forgetPassword(const QString& key, std::move_only_function<void()> done) override;
};

}  // namespace varno::app
