#include <utility>

#include "api_client.h"
#include "common/services/core_services.h"
#include "vnc/vnc_api.h"

namespace varno::app {
namespace {

// A session over the core's handle; the core frees the session when the last reference goes.
class CoreVncConnection : public VncConnection {
 public:
  explicit CoreVncConnection(VncHandleImpl handle) : handle_(std::move(handle)) {}

  QSize screenSize() override {
    const auto width = handle_.screenWidth();
    const auto height = handle_.screenHeight();
    if (!width || !height) return {};
    return {static_cast<int>(*width), static_cast<int>(*height)};
  }
  bool waitingForPicture() override { return handle_.waitingForPicture().value_or(false); }
  std::uint32_t updatesShown() override { return handle_.updatesShown().value_or(0); }
  QString remoteName() override { return QString::fromStdString(handle_.remoteName().value_or(std::string())); }
  void setOnScreen(bool on) override { (void)handle_.setOnScreen(on); }
  std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) override {
    return handle_.pictureCopy(largest_side).value_or(std::nullopt);
  }
  void setKeyboardActive(bool on) override { (void)handle_.setKeyboardActive(on); }
  void releaseKeys() override { (void)handle_.releaseKeys(); }
  void nextLanguage() override { (void)handle_.nextLanguage(); }
  void sendKeyboard(std::uint32_t usage, bool down) override { (void)handle_.sendKeyboard(usage, down); }
  void sendKeyboardTyped(std::uint32_t usage, bool down, const std::optional<QString>& typed) override {
    std::optional<std::string> text;
    if (typed) text = typed->toStdString();
    (void)handle_.sendKeyboardTyped(usage, down, text);
  }
  void sendText(const QString& text) override { (void)handle_.sendText(text.toStdString()); }
  void sendPointer(std::uint8_t buttons, float x, float y) override { (void)handle_.sendPointer(x, y, buttons); }
  void sendWheel(std::int32_t steps) override { (void)handle_.sendWheel(steps); }
  void waitUntilEnded(std::move_only_function<void(std::optional<api::VncFailure>)> done) override {
    handle_.waitUntilEnded([done = std::move(done)](Outcome<void, api::VncFailure> ended) mutable {
      if (ended) return done(std::nullopt);
      if (const auto* failure = std::get_if<api::VncFailure>(&ended.error())) return done(*failure);
      ask_note(QStringLiteral("vnc session ended: ") + QString::fromStdString(std::get<CallLayerPanic>(ended.error()).text));
      done(api::VncFailure::network);
    });
  }
  void stop(std::move_only_function<void()> done) override {
    handle_.stop([done = std::move(done)](Outcome<void, NoFailure>) mutable { done(); });
  }

 private:
  VncHandleImpl handle_;
};

}  // namespace

void CoreVncApi::connect(const VncDevice& device, const QString& password, const std::optional<QString>& user,
                         std::move_only_function<void(VncConnected)> done) {
  std::optional<std::string> name;
  if (user) name = user->toStdString();
  startVnc(device.address.toStdString(), static_cast<std::uint16_t>(device.port), name, password.toStdString(),
           device.isMac, [done = std::move(done)](Outcome<VncHandleImpl, api::VncFailure> started) mutable {
             if (started) return done(std::make_shared<CoreVncConnection>(std::move(*started)));
             if (const auto* failure = std::get_if<api::VncFailure>(&started.error()))
               return done(std::unexpected(*failure));
             ask_note(QStringLiteral("vnc start failed: ") +
                      QString::fromStdString(std::get<CallLayerPanic>(started.error()).text));
             done(std::unexpected(api::VncFailure::couldNotConnect));
           });
}

api::VncAddressCheck CoreVncApi::checkAddress(const QString& address) {
  return checkVncAddress(address.toStdString()).value_or(api::VncAddressCheck::empty);
}

bool CoreVncApi::canRememberPasswords() { return canRememberVncPassword().value_or(false); }

void CoreVncApi::savedPassword(const QString& key, std::move_only_function<void(std::optional<QString>)> done) {
  savedVncPassword(key.toStdString(), [done = std::move(done)](Outcome<std::optional<std::string>, NoFailure> saved) mutable {
    if (!saved || !*saved) return done(std::nullopt);
    done(QString::fromStdString(**saved));
  });
}

void CoreVncApi::rememberPassword(const QString& key, const QString& password, std::move_only_function<void()> done) {
  rememberVncPassword(key.toStdString(), password.toStdString(),
                      [done = std::move(done)](Outcome<bool, NoFailure>) mutable { done(); });
}

void CoreVncApi::forgetPassword(const QString& key, std::move_only_function<void()> done) {
  forgetVncPassword(key.toStdString(), [done = std::move(done)](Outcome<void, NoFailure>) mutable { done(); });
}

}  // namespace varno::app
