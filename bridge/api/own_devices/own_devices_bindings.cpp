// The own-device watch's functions of the call layer.
#include "api/app/app_objects.h"
#include "api/own_devices/own_watch.h"
#include "api/share/share_failure.h"
#include "api_bodies.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

// The notice kinds as the UI names them.
const char* notice_word(std::int32_t kind) {
  switch (kind) {
    case 1: return "entered";
    case 2: return "locked";
    case 3: return "totp_locked";
    case 4: return "not_me";
    default: return "unknown";
  }
}

struct ToOwnEvent {
  OwnEvent operator()(own_devices::DevicesOnline& e) const { return {.online = std::move(e.device_ids)}; }
  OwnEvent operator()(own_devices::DeviceAsked& e) const {
    wire::debug_log("own-ask: asked " + e.ask_id + " from " + e.from_device_id);
    return {.ask_id = std::move(e.ask_id), .from_device_id = std::move(e.from_device_id)};
  }
  OwnEvent operator()(own_devices::DeviceNotice& e) const {
    return {.from_device_id = std::move(e.from_device_id),
            .entry_id = std::move(e.entry_id),
            .notice = notice_word(e.kind),
            .to_device_id = std::move(e.to_device_id)};
  }
};

}  // namespace

net::awaitable<std::expected<std::shared_ptr<OwnWatch>, ShareFailure>> start_own_watch(
    std::string server_url, std::string access_token, std::string platform, std::string app_version,
    bool can_be_asked) {
  auto identity =
      app_objects().install_facts.hello_identity(std::move(access_token), std::move(app_version), std::move(platform));
  auto opening = own_devices::OwnWatchSession::open(std::move(server_url), std::move(identity), can_be_asked);
  auto session = co_await std::move(opening);
  if (!session) co_return std::unexpected(share_session_failure(session.error()));
  co_return std::make_shared<OwnWatch>(std::move(*session));
}

net::awaitable<std::expected<OwnEvent, ShareFailure>> OwnWatch_next_event(std::shared_ptr<OwnWatch> self) {
  auto waiting = self->next_event();
  auto event = co_await std::move(waiting);
  if (!event) {
    if (!event.error()) co_return std::unexpected(ShareFailure::cancelled);
    co_return std::unexpected(share_session_failure(*event.error()));
  }
  co_return std::visit(ToOwnEvent{}, *event);
}

net::awaitable<std::expected<void, ShareFailure>> OwnWatch_decline(std::shared_ptr<OwnWatch> self,
                                                                   std::string ask_id) {
  wire::debug_log("own-ask: decline " + ask_id);
  auto declining = self->decline(std::move(ask_id));
  auto declined = co_await std::move(declining);
  if (!declined) co_return std::unexpected(share_session_failure(declined.error()));
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<void> OwnWatch_close(std::shared_ptr<OwnWatch> self) {
  auto closing = self->close();
  co_await std::move(closing);
}

}  // namespace varno::api
