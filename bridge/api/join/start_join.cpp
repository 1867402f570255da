#include "api/join/start_join.h"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <cctype>
#include <span>

#include "api/app/app_objects.h"
#include "api/share/quick_share_settings.h"
#include "api/share/share_failure.h"
#include "session/codes/join_target.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

using FailureOf = ShareFailure (*)(const session::SessionError&);

net::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> join_target(
    JoinStart start, session::JoinTarget target, FailureOf failure_of = share_session_failure) {
  auto identity = app_objects().install_facts.hello_identity(start.access_token, start.app_version, start.platform);
  session::SignalSettings settings;
  auto join = session::join_share(std::move(start.server_url), std::move(identity), std::move(settings),
                                  std::move(target));
  auto joined = co_await std::move(join);
  if (!joined) co_return std::unexpected(failure_of(joined.error()));
  co_return std::make_shared<JoinHandle>(std::move(*joined), co_await net::this_coro::executor);
}

// An asked device that cannot take the ask now (a page is open over its home, or it shares) declines it, and the
// server tells the asker so with NotAllowed: to the asker that device is busy with something else.
ShareFailure own_ask_failure(const session::SessionError& error) {
  if (error.kind() == session::SessionError::Kind::Server &&
      error.server_code() == session::ServerErrorCode::NotAllowed)
    return ShareFailure::busy;
  return share_session_failure(error);
}

// "NotAvailable" for notAvailable, and so on.
std::string failure_name(ShareFailure failure) {
  std::string name(to_string(failure));
  name = name.substr(name.find('.') + 1);
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace

net::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> join_by_code_or_link(
    JoinStart start, std::string code_or_link) {
  auto target = session::parse_join_target(code_or_link, session::join_prefix(web_site()));
  if (!target) co_return std::unexpected(ShareFailure::invalidTarget);
  co_return co_await join_target(std::move(start), std::move(*target));
}

net::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> join_own_device(
    JoinStart start, std::string device_id, std::vector<std::uint8_t> private_key,
    std::vector<std::uint8_t> device_key) {
  wire::note_own_ask("join own device " + device_id + ": starting");
  if (private_key.size() != 32 || device_key.size() != 32)
    co_return std::unexpected(share_session_failure(session::SessionError::protocol("a device key is 32 bytes")));
  session::JoinOwnDevice own{.device_id = std::move(device_id),
                             .private_key = secure::Key32(std::span<const std::uint8_t, 32>(private_key.data(), 32)),
                             .device_key = {}};
  std::copy(device_key.begin(), device_key.end(), own.device_key.begin());
  auto join = join_target(std::move(start), session::JoinTarget{std::move(own)}, own_ask_failure);
  auto joined = co_await std::move(join);
  wire::note_own_ask("join own device: " +
                     (joined ? std::string("None") : "Some(" + failure_name(joined.error()) + ")"));
  co_return joined;
}

}  // namespace varno::api
