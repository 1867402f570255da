// The viewer's path race.
#include "async/first_success.h"
#include "session/media/path_race.h"
#include "async/clock.h"
#include "transport/relay_link.h"

namespace varno::session::media {

namespace net = boost::asio;

namespace {

async::Attempt<std::shared_ptr<transport::MediaLink>> quic_connect(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                                                   transport::UdpAddress peer) {
  auto link = co_await endpoint->connect(peer);
  if (!link) co_return std::nullopt;
  co_return std::shared_ptr<transport::MediaLink>(std::move(*link));
}

// One connection task per candidate, all started at once; the first connection wins. No task has a time limit
// of its own: the race's limit ends them.
async::Attempt<ViewerLink> direct(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                  std::vector<transport::UdpAddress> candidates) {
  if (!endpoint || candidates.empty()) co_return std::nullopt;
  std::vector<async::Attempt<std::shared_ptr<transport::MediaLink>>> connects;
  for (const auto& candidate : candidates) connects.push_back(quic_connect(endpoint, candidate));
  auto link = co_await async::first_success(std::move(connects));
  if (!link) co_return std::nullopt;
  co_return ViewerLink{std::move(*link), MediaPath::direct_quic};
}

async::Attempt<ViewerLink> through_relay_port(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                              std::optional<transport::UdpAddress> relay,
                                              std::shared_ptr<async::Clock> clock, async::Clock::time_point from) {
  co_await clock->sleep_until(from);
  if (!endpoint || !relay) co_return std::nullopt;
  auto link = co_await quic_connect(std::move(endpoint), *relay);
  if (!link) co_return std::nullopt;
  co_return ViewerLink{std::move(*link), MediaPath::relay_quic};
}

async::Attempt<ViewerLink> connect_over_relay(std::string url, wire::Bytes ticket, transport::RelaySettings relay,
                                              std::shared_ptr<async::Clock> clock, async::Clock::time_point from) {
  co_await clock->sleep_until(from);
  auto link = co_await transport::RelayLink::connect(std::move(url), std::move(ticket), true, std::move(relay));
  if (!link) co_return std::nullopt;
  co_return ViewerLink{std::shared_ptr<transport::MediaLink>(std::move(*link)), MediaPath::relay_link};
}

}  // namespace

net::awaitable<SessionResult<ViewerLink>> open_viewer_path(PathInputs options, MediaSettings settings) {
  const auto start = settings.clock->now();
  std::vector<async::Attempt<ViewerLink>> attempts;
  attempts.push_back(direct(options.endpoint, std::move(options.peer_candidates)));
  attempts.push_back(
      through_relay_port(options.endpoint, options.relay_udp, settings.clock, start + settings.relay_quic_hold));
  attempts.push_back(connect_over_relay(std::move(options.relay_url), std::move(options.ticket),
                                        std::move(settings.relay), settings.clock, start + settings.relay_link_hold));
  auto won = co_await async::first_success_within(std::move(attempts), settings.race_limit);
  if (!won) co_return std::unexpected(SessionError::no_path());
  co_return std::move(*won);
}

}  // namespace varno::session::media
