#include "api/share/start_share.h"

#include <boost/asio/this_coro.hpp>

#include <span>

#include "api/app/app_objects.h"
#include "api/share/peer_info_convert.h"
#include "api/share/quick_share_settings.h"
#include "api/share/share_failure.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

net::awaitable<session::SessionResult<session::OpenShare>> register_with(ShareStart start,
                                                                         std::optional<session::ShareAsk> ask) {
  auto identity = app_objects().install_facts.hello_identity(start.access_token, start.me.app_version, start.platform);
  session::SignalSettings settings;
  auto registration = session::register_share(std::move(start.server_url), std::move(identity), std::move(settings),
                                              to_session(start.me), std::move(ask));
  co_return co_await std::move(registration);
}

}  // namespace

net::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_plain_share(ShareStart start) {
  auto registration = register_with(std::move(start), std::nullopt);
  auto share = co_await std::move(registration);
  if (!share) co_return std::unexpected(share_session_failure(share.error()));
  co_return std::make_shared<ShareHandle>(std::move(*share), web_site(), co_await net::this_coro::executor);
}

net::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_ask_share(
    ShareStart start, std::string ask_id, std::vector<std::uint8_t> own_private_key,
    std::vector<std::uint8_t> peer_public_key) {
  wire::note_own_ask("share for ask " + ask_id + ": starting");
  if (own_private_key.size() != 32 || peer_public_key.size() != 32)
    co_return std::unexpected(share_session_failure(session::SessionError::protocol("a device key is 32 bytes")));
  session::ShareAsk ask{.ask_id = std::move(ask_id),
                        .private_key = secure::Key32(std::span<const std::uint8_t, 32>(own_private_key.data(), 32)),
                        .device_key = {}};
  std::copy(peer_public_key.begin(), peer_public_key.end(), ask.device_key.begin());
  auto registration = register_with(std::move(start), std::move(ask));
  auto share = co_await std::move(registration);
  wire::note_own_ask("share for ask: started " + (share ? std::string("None") : "Some(" + share.error().debug() + ")"));
  if (!share) co_return std::unexpected(share_session_failure(share.error()));
  co_return std::make_shared<ShareHandle>(std::move(*share), web_site(), co_await net::this_coro::executor);
}

}  // namespace varno::api
