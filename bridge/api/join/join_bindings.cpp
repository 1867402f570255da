// The viewer's functions of the call layer: joining a share and the methods of the handle the UI holds.
#include "api/files/file_handle.h"
#include "api/join/start_join.h"
#include "api/share/share_failure.h"
#include "api_bodies.h"
#include "video/picture_store.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

std::expected<void, ShareFailure> display_answer(std::expected<void, media_api::DisplayFailure> done) {
  if (done) return {};
  if (auto* error = std::get_if<session::SessionError>(&done.error()))
    return std::unexpected(share_session_failure(*error));
  return std::unexpected(ShareFailure::unexpected);
}

}  // namespace

net::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> start_join(std::string server_url,
                                                                                   std::string access_token,
                                                                                   std::string platform,
                                                                                   std::string app_version,
                                                                                   std::string code_or_link) {
  JoinStart start{std::move(server_url), std::move(access_token), std::move(platform), std::move(app_version)};
  co_return co_await join_by_code_or_link(std::move(start), std::move(code_or_link));
}

net::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> start_join_own_device(
    std::string server_url, std::string access_token, std::string platform, std::string app_version,
    std::string device_id, std::vector<std::uint8_t> private_key, std::vector<std::uint8_t> peer_public_key) {
  JoinStart start{std::move(server_url), std::move(access_token), std::move(platform), std::move(app_version)};
  co_return co_await join_own_device(std::move(start), std::move(device_id), std::move(private_key),
                                     std::move(peer_public_key));
}

net::awaitable<std::expected<bool, ShareFailure>> JoinHandle_request_access(std::shared_ptr<JoinHandle> self,
                                                                           PeerInfo me) {
  co_return co_await self->request_access(std::move(me), std::nullopt);
}

net::awaitable<std::expected<bool, ShareFailure>> JoinHandle_request_unattended(std::shared_ptr<JoinHandle> self,
                                                                               PeerInfo me, std::string ticket,
                                                                               std::string secret) {
  session::Unlock unlock{std::move(ticket), std::move(secret)};
  co_return co_await self->request_access(std::move(me), std::move(unlock));
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_wait_until_ended(std::shared_ptr<JoinHandle> self) {
  co_return co_await self->wait_until_ended();
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_stop(std::shared_ptr<JoinHandle> self) {
  co_return co_await self->leave(false);
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_stop_away_too_long(std::shared_ptr<JoinHandle> self) {
  co_return co_await self->leave(true);
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_ask_for_update(std::shared_ptr<JoinHandle> self) {
  co_return co_await self->ask_for_update();
}

PeerInfo JoinHandle_sharer(JoinHandle& self) { return self.sharer(); }
std::string JoinHandle_join_id(JoinHandle& self) { return self.join_id(); }
std::uint32_t JoinHandle_locked_seconds(JoinHandle& self) { return self.locked_seconds(); }
RemoteDisplays JoinHandle_displays(JoinHandle& self) { return self.displays(); }
VideoStats JoinHandle_video_stats(JoinHandle& self) { return self.video_stats(); }
std::string JoinHandle_update_offered(JoinHandle& self) { return self.update_offered(); }
void JoinHandle_note_activity(JoinHandle& self) { self.note_activity(); }

void JoinHandle_send_mouse_move(JoinHandle& self, float x, float y) { self.input().send_mouse_move(x, y); }
void JoinHandle_send_wheel(JoinHandle& self, std::int32_t dx, std::int32_t dy) { self.input().send_wheel(dx, dy); }
void JoinHandle_send_touch(JoinHandle& self, TouchKind kind, float x, float y) { self.input().send_touch(kind, x, y); }
void JoinHandle_send_key(JoinHandle& self, SystemKey key) { self.input().send_key(key); }
void JoinHandle_send_text(JoinHandle& self, std::string text) { self.input().send_text(std::move(text)); }
void JoinHandle_set_keyboard_active(JoinHandle& self, bool on) { self.input().set_keyboard_active(on); }

// The process has one picture store, whichever join is on screen: the handle itself is not touched.
void JoinHandle_set_picture_size_on_screen(JoinHandle&, std::uint32_t width, std::uint32_t height) {
  video::set_picture_size_on_screen(width, height);
}

void JoinHandle_send_mouse_button(JoinHandle& self, PointerButton button, bool down, float x, float y) {
  self.input().send_mouse_button(button, down, x, y);
}

void JoinHandle_send_keyboard(JoinHandle& self, std::uint32_t usb_hid, bool down) {
  self.input().send_keyboard(usb_hid, down);
}

bool JoinHandle_clipboard_open(JoinHandle& self) { return self.clipboard_open(); }

boost::asio::awaitable<ClipboardSendStatus> JoinHandle_send_clipboard_text(std::shared_ptr<JoinHandle> self,
                                                                           std::string text) {
  co_return co_await self->send_clipboard_text(std::move(text));
}

boost::asio::awaitable<std::optional<std::string>> JoinHandle_next_clipboard_text(std::shared_ptr<JoinHandle> self) {
  co_return co_await self->next_clipboard_text();
}

std::shared_ptr<FileHandle> JoinHandle_files(JoinHandle& self) {
  auto files = self.files();
  if (!files) return nullptr;
  return FileHandle::over(**files);
}

std::optional<PictureCopy> JoinHandle_picture_copy(JoinHandle& self, std::uint32_t largest_side) {
  auto picture = self.media()->picture_copy(largest_side);
  if (!picture) return std::nullopt;
  return PictureCopy{picture->width, picture->height, std::move(picture->pixels)};
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_show_display(std::shared_ptr<JoinHandle> self,
                                                                         std::uint32_t display_id) {
  auto shown = media_api::ViewerMedia::show_display(self->media(), display_id);
  co_return display_answer(co_await std::move(shown));
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle_set_on_screen(std::shared_ptr<JoinHandle> self,
                                                                          bool on) {
  auto set = media_api::ViewerMedia::set_on_screen(self->media(), on);
  co_return display_answer(co_await std::move(set));
}

}  // namespace varno::api
