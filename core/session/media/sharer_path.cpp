// The sharer's path race.
#include "protocol-share/secure/channel_byte.h"
#include "async/first_success.h"
#include "session/media/path_race.h"
#include "async/clock.h"
#include "async/within.h"
#include "transport/relay_link.h"

namespace varno::session::media {

namespace net = boost::asio;

namespace {

// What the tasks of the sharer's QUIC attempt tell the attempt.
struct QuicEvent {
  enum class Kind : std::uint8_t { accepted, checked, accept_ended };
  Kind kind = Kind::accept_ended;
  std::shared_ptr<transport::MediaLink> accepted;  // accepted: the new connection
  std::optional<SharerLink> winner;     // checked: the connection with the control channel, if it was one
};

using QuicEvents = async::Queue<QuicEvent>;

void tell(QuicEvents& events, QuicEvent event) { (void)events.try_push(event); }

net::awaitable<void> accept_connections(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                        std::shared_ptr<QuicEvents> events) {
  try {
    for (;;) {
      auto link = co_await endpoint->accept();
      if (!link) break;
      tell(*events, QuicEvent{QuicEvent::Kind::accepted, std::move(*link), std::nullopt});
    }
  } catch (...) {
    // Cancelled with the attempt, or failed: either way no more connections come.
  }
  tell(*events, QuicEvent{QuicEvent::Kind::accept_ended, nullptr, std::nullopt});
}

// The first channel of one connection, within its own limit. Anything but the control channel opened with the
// session's keys drops the connection.
net::awaitable<void> check_first_channel(std::shared_ptr<transport::MediaLink> link,
                                         std::shared_ptr<secure::SecureSession> session,
                                         std::chrono::milliseconds limit, std::shared_ptr<QuicEvents> events) {
  QuicEvent event{QuicEvent::Kind::checked, nullptr, std::nullopt};
  try {
    secure::SecureConnection connection(link, std::move(session));
    auto accept = secure::SecureChannel::accept(std::move(connection));
    auto limited = async::within(limit, std::move(accept));
    auto first = co_await std::move(limited);
    if (first) {
      auto& channel = *first;
      if (channel && channel->channel() == secure::control_channel)
        event.winner.emplace(SharerLink{std::move(link), std::move(*channel), MediaPath::direct_quic});
    }
  } catch (...) {
    // Cancelled with the attempt: the connection is dropped.
  }
  tell(*events, std::move(event));
}

async::Attempt<SharerLink> quic_connections(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                            std::shared_ptr<secure::SecureSession> session,
                                            std::chrono::milliseconds first_channel_limit) {
  if (!endpoint) co_return std::nullopt;
  auto events = std::make_shared<QuicEvents>();
  const auto executor = co_await net::this_coro::executor;
  async::TaskGroup tasks(executor);
  tasks.spawn(accept_connections(std::move(endpoint), events));
  bool accepting = true;
  std::size_t checking = 0;
  while (accepting || checking > 0) {
    // The events are never closed: a pop ends with an event, or with the attempt's cancellation.
    auto next = events->pop();
    auto event = co_await std::move(next);
    switch (event->kind) {
      case QuicEvent::Kind::accepted:
        // Checked beside the accept loop, which goes on taking connections meanwhile.
        tasks.spawn(check_first_channel(std::move(event->accepted), session, first_channel_limit, events));
        ++checking;
        break;
      case QuicEvent::Kind::checked:
        --checking;
        if (event->winner) co_return std::move(event->winner);
        break;
      case QuicEvent::Kind::accept_ended:
        accepting = false;
        break;
    }
  }
  co_return std::nullopt;
}

async::Attempt<SharerLink> accept_over_relay(std::string url, wire::Bytes ticket,
                                             std::shared_ptr<secure::SecureSession> session,
                                             transport::RelaySettings relay, std::shared_ptr<async::Clock> clock,
                                             async::Clock::time_point from) {
  co_await clock->sleep_until(from);
  auto opened = co_await transport::RelayLink::connect(std::move(url), std::move(ticket), false, std::move(relay));
  if (!opened) co_return std::nullopt;
  std::shared_ptr<transport::MediaLink> link = std::move(*opened);
  secure::SecureConnection connection(link, std::move(session));
  auto channel = co_await secure::SecureChannel::accept(std::move(connection));
  if (!channel || channel->channel() != secure::control_channel) co_return std::nullopt;
  co_return SharerLink{std::move(link), std::move(*channel), MediaPath::relay_link};
}

}  // namespace

net::awaitable<SessionResult<SharerLink>> open_sharer_path(PathInputs options,
                                                           std::shared_ptr<secure::SecureSession> session,
                                                           MediaSettings settings) {
  const auto start = settings.clock->now();
  std::vector<async::Attempt<SharerLink>> attempts;
  attempts.push_back(quic_connections(std::move(options.endpoint), session, settings.first_channel_limit));
  attempts.push_back(accept_over_relay(std::move(options.relay_url), std::move(options.ticket), session,
                                       std::move(settings.relay), settings.clock, start + settings.relay_link_hold));
  auto won = co_await async::first_success_within(std::move(attempts), settings.race_limit);
  if (!won) co_return std::unexpected(SessionError::no_path());
  co_return std::move(*won);
}

}  // namespace varno::session::media
