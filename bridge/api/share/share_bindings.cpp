// The sharer's functions of the call layer: starting a share and the methods of the handle the UI holds.
#include "api/files/file_handle.h"
#include "api/share/start_share.h"
#include "api_bodies.h"

namespace varno::api {

namespace net = boost::asio;

net::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_share(std::string server_url,
                                                                                     std::string access_token,
                                                                                     std::string platform,
                                                                                     PeerInfo me) {
  ShareStart start{std::move(server_url), std::move(access_token), std::move(platform), std::move(me)};
  co_return co_await start_plain_share(std::move(start));
}

net::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_share_for_ask(
    std::string server_url, std::string access_token, std::string platform, PeerInfo me, std::string ask_id,
    std::vector<std::uint8_t> private_key, std::vector<std::uint8_t> peer_public_key) {
  ShareStart start{std::move(server_url), std::move(access_token), std::move(platform), std::move(me)};
  co_return co_await start_ask_share(std::move(start), std::move(ask_id), std::move(private_key),
                                     std::move(peer_public_key));
}

net::awaitable<std::expected<PeerInfo, ShareFailure>> ShareHandle_wait_for_request(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->wait_for_request();
}

net::awaitable<std::expected<bool, ShareFailure>> ShareHandle_wait_until_withdrawn(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->wait_until_withdrawn();
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_reject(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->reject();
}

net::awaitable<std::expected<std::string, ShareFailure>> ShareHandle_request_code(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->request_code();
}

net::awaitable<std::expected<ConnectionPath, ShareFailure>> ShareHandle_approve(std::shared_ptr<ShareHandle> self,
                                                                              bool control, bool clipboard) {
  co_return co_await self->approve(control, clipboard);
}

net::awaitable<std::expected<UnlockOutcome, ShareFailure>> ShareHandle_check_unlock(std::shared_ptr<ShareHandle> self,
                                                                                   std::string ticket_key,
                                                                                   std::string access_token,
                                                                                   std::string device_id) {
  co_return co_await self->check_unlock(std::move(ticket_key), std::move(access_token), std::move(device_id));
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_wait_for_first_frame(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->wait_for_first_frame();
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_wait_until_ended(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->wait_until_ended();
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_stop(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->stop();
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_end_for_update(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->end_for_update();
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle_offer_update(std::shared_ptr<ShareHandle> self,
                                                                          std::string version) {
  co_return co_await self->offer_update(std::move(version));
}

net::awaitable<std::expected<std::string, ShareFailure>> ShareHandle_next_update_order(
    std::shared_ptr<ShareHandle> self) {
  co_return co_await self->next_update_order();
}

std::string ShareHandle_link(ShareHandle& self) { return self.link(); }
std::optional<std::uint32_t> ShareHandle_seconds_left(ShareHandle& self) { return self.seconds_left(); }
bool ShareHandle_wants_unlock(ShareHandle& self) { return self.wants_unlock(); }
bool ShareHandle_admin_windows_reachable(ShareHandle& self) { return self.admin_windows_reachable(); }
bool ShareHandle_admin_service_refuses(ShareHandle& self) { return self.admin_service_refuses(); }

bool ShareHandle_clipboard_open(ShareHandle& self) { return self.clipboard_open(); }
bool ShareHandle_clipboard_possible(ShareHandle& self) { return self.clipboard_possible(); }

net::awaitable<std::expected<bool, ShareFailure>> ShareHandle_set_clipboard(std::shared_ptr<ShareHandle> self, bool on) {
  co_return co_await self->set_clipboard(on);
}

net::awaitable<std::optional<std::string>> ShareHandle_next_clipboard_text(std::shared_ptr<ShareHandle> self) {
  co_return co_await self->next_clipboard_text();
}

std::shared_ptr<FileHandle> ShareHandle_files(ShareHandle& self) {
  auto files = self.files();
  if (!files) return nullptr;
  return FileHandle::over(**files);
}
std::optional<std::string> ShareHandle_unlock_entry_id(ShareHandle& self) { return self.unlock_entry_id(); }

std::optional<std::string> ShareHandle_requester_staff_name(ShareHandle& self, std::string staff_key) {
  return self.requester_staff_name(staff_key);
}

}  // namespace varno::api
