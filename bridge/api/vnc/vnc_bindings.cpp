// The VNC functions of the call layer: the address check, starting a session, and the methods of the handle
// the UI holds. The UI's handle object owns the session's handle; when the UI gives its last reference back,
// the session ends.
#include <memory>

#include "api/app/app_objects.h"
#include "api/vnc/start_vnc.h"
#include "api/vnc/vnc_address.h"
#include "api_bodies.h"
#include "keyboard_hook/keyboard_hook.h"

namespace varno::api {

class VncHandle {
 public:
  explicit VncHandle(std::shared_ptr<vnc::VncHandle> session) : session(std::move(session)) {}
  const std::shared_ptr<vnc::VncHandle> session;
};

namespace {

// Keys taken by keyboard capture go to the session while it lasts; the capture does not keep it alive.
class VncKeySink : public keyboard_hook::KeySink {
 public:
  explicit VncKeySink(std::weak_ptr<vnc::VncHandle> session) : session_(std::move(session)) {}
  void key(std::uint32_t usage, bool down) override {
    if (auto session = session_.lock()) session->keyboard_hook_key(usage, down);
  }

 private:
  std::weak_ptr<vnc::VncHandle> session_;
};

// The clipboard of the display the program runs on; none (no clipboard following) when it cannot be reached.
std::shared_ptr<platform::Clipboard> desktop_clipboard() {
  auto clipboard = platform::x11_clipboard("");
  if (!clipboard) return nullptr;
  return std::move(*clipboard);
}

}  // namespace

VncAddressCheck check_vnc_address(std::string address) { return vnc::check_vnc_address(address); }

boost::asio::awaitable<std::expected<std::shared_ptr<VncHandle>, VncFailure>> start_vnc(
    std::string address, std::uint16_t port, std::optional<std::string> user, std::optional<std::string> password,
    bool mac) {
  vnc::VncServices services;
  if (!mac) services.clipboard = desktop_clipboard();
  vnc::VncTarget target{std::move(address), port, std::move(user), std::move(password), mac};
  auto session = co_await vnc::start_vnc(std::move(target), std::move(services));
  if (!session) co_return std::unexpected(session.error());
  co_return std::make_shared<VncHandle>(std::move(*session));
}

std::optional<VncCursor> VncHandle_cursor(VncHandle& self) { return self.session->cursor(); }
std::uint32_t VncHandle_cursor_serial(VncHandle& self) { return self.session->cursor_serial(); }
void VncHandle_next_language(VncHandle& self) { self.session->next_language(); }

std::optional<PictureCopy> VncHandle_picture_copy(VncHandle& self, std::uint32_t largest_side) {
  auto picture = self.session->picture_copy(largest_side);
  if (!picture) return std::nullopt;
  return PictureCopy{picture->width, picture->height, std::move(picture->pixels)};
}

void VncHandle_release_keys(VncHandle& self) { self.session->release_keys(); }
std::string VncHandle_remote_name(VncHandle& self) { return self.session->remote_name(); }
std::uint32_t VncHandle_screen_height(VncHandle& self) { return self.session->screen_height(); }
std::uint32_t VncHandle_screen_width(VncHandle& self) { return self.session->screen_width(); }

void VncHandle_send_keyboard(VncHandle& self, std::uint32_t usb_hid, bool down) {
  self.session->send_keyboard(usb_hid, down);
}

void VncHandle_send_keyboard_typed(VncHandle& self, std::uint32_t usb_hid, bool down,
                                   std::optional<std::string> typed) {
  self.session->send_keyboard_typed(usb_hid, down, typed);
}

void VncHandle_send_pointer(VncHandle& self, float x, float y, std::uint8_t buttons) {
  self.session->send_pointer(x, y, buttons);
}

void VncHandle_send_text(VncHandle& self, std::string text) { self.session->send_text(text); }
void VncHandle_send_wheel(VncHandle& self, std::int32_t steps) { self.session->send_wheel(steps); }
void VncHandle_set_keyboard_active(VncHandle& self, bool on) {
  if (on) {
    app_objects().keyboard.start(std::make_shared<VncKeySink>(self.session));
    return;
  }
  app_objects().keyboard.stop();
  self.session->release_keys();
}

void VncHandle_set_on_screen(VncHandle& self, bool on) { self.session->set_on_screen(on); }
void VncHandle_stop(VncHandle& self) { self.session->stop(); }
std::uint32_t VncHandle_updates_shown(VncHandle& self) { return self.session->updates_shown(); }

boost::asio::awaitable<std::expected<void, VncFailure>> VncHandle_wait_until_ended(std::shared_ptr<VncHandle> self) {
  co_return co_await self->session->wait_until_ended();
}

bool VncHandle_waiting_for_picture(VncHandle& self) { return self.session->waiting_for_picture(); }

}  // namespace varno::api
