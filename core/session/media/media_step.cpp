#include "session/media/media_step.h"

#include <boost/asio/this_coro.hpp>

#include <optional>

#include "protocol-share/secure/channel_byte.h"
#include "session/media/candidates.h"
#include "session/media/keepalive.h"
#include "session/media/path_race.h"
#include "session/media/receive_candidates.h"
#include "async/blocking.h"
#include "transport/public_address.h"

namespace varno::session::media {

namespace net = boost::asio;

namespace {

// What the first stage leaves for the race: the endpoint and what to try, and the keep-alive task, which runs
// until the race is over.
struct Prepared {
  PathInputs options;
  std::optional<KeepAlive> keepalive;
};

// The stage both sides share: the media socket, the exchange of Candidates, the QUIC endpoint and the
// keep-alive task.
net::awaitable<SessionResult<Prepared>> prepare(SignalConnection& signal, std::string join_id, v1::SessionGrant grant,
                                                MediaSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  const wire::Bytes ticket(grant.relay_ticket().begin(), grant.relay_ticket().end());
  std::optional<transport::MediaSocket> media;
  if (grant.has_relay()) {
    auto open = [address = grant.relay().udp_address(), ticket, timing = settings.public_address_query] {
      return transport::open_media_socket(address, ticket, timing);
    };
    media = co_await async::run_blocking(std::move(open));
  }

  v1::Candidates mine;
  mine.set_join_id(join_id);
  if (media)
    for (auto& text : local_candidates(media->public_address, media->local_candidate)) mine.add_addresses(text);
  if (auto sent = signal.send(std::move(mine)); !sent) co_return std::unexpected(std::move(sent.error()));

  auto theirs = co_await receive_candidates(signal, join_id, settings.candidates_wait);
  if (!theirs) co_return std::unexpected(std::move(theirs.error()));
  std::vector<transport::UdpAddress> peers;
  if (*theirs) {
    const std::vector<std::string> texts((*theirs)->addresses().begin(), (*theirs)->addresses().end());
    peers = parse_candidates(texts);
  }

  Prepared prepared;
  if (media) {
    auto endpoint = transport::QuicEndpoint::create(executor, std::move(media->socket), settings.quic);
    if (!endpoint) co_return std::unexpected(SessionError::io(std::move(endpoint.error())));
    prepared.options.endpoint = std::make_shared<transport::QuicEndpoint>(std::move(*endpoint));
    prepared.options.relay_udp = media->relay;
    if (!peers.empty())
      prepared.keepalive.emplace(spawn_keepalive(executor, prepared.options.endpoint, peers, settings.keepalive_period));
  }
  // A grant without a relay ends here; the keep-alive task goes with `prepared`.
  auto url = relay_address(grant);
  if (!url) co_return std::unexpected(std::move(url.error()));
  prepared.options.peer_candidates = std::move(peers);
  prepared.options.relay_url = std::move(*url);
  prepared.options.ticket = ticket;
  co_return std::move(prepared);
}

// The channel set and the control sender on the link that won.
MediaSession finish(net::any_io_executor executor, secure::SecureConnection connection,
                    secure::MessageReader control_reader, secure::RecordWriter control_writer,
                    std::shared_ptr<transport::QuicEndpoint> endpoint, MediaPath path, PeerInput input) {
  auto channels = SessionChannels::start(executor, connection, input);
  auto sender = std::make_shared<secure::SharedControlSender>(std::move(control_writer));
  return MediaSession{std::move(control_reader), std::move(connection), std::move(channels), std::move(sender),
                      std::move(endpoint), path};
}

}  // namespace

SessionResult<std::string> relay_address(const v1::SessionGrant& grant) {
  if (!grant.has_relay()) return std::unexpected(SessionError::no_path());
  return grant.relay().wss_url();
}

net::awaitable<SessionResult<MediaSession>> connect_viewer(SignalConnection& signal, std::string join_id,
                                                           v1::SessionGrant grant,
                                                           std::shared_ptr<secure::SecureSession> session,
                                                           MediaSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  auto prepared = co_await prepare(signal, join_id, std::move(grant), settings);
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto endpoint = prepared->options.endpoint;
  auto won = co_await open_viewer_path(std::move(prepared->options), settings);
  if (prepared->keepalive) prepared->keepalive->stop();
  if (!won) co_return std::unexpected(std::move(won.error()));

  secure::SecureConnection connection(won->link, std::move(session));
  auto control = co_await secure::SecureChannel::open(connection, secure::control_channel);
  if (!control) co_return std::unexpected(SessionError::secure(std::move(control.error())));
  auto [reader, writer] = std::move(*control).into_halves();

  v1::ReportPath report;
  report.set_join_id(std::move(join_id));
  report.set_path(static_cast<std::int32_t>(won->path));
  if (auto sent = signal.send(std::move(report)); !sent) co_return std::unexpected(std::move(sent.error()));

  co_return finish(executor, std::move(connection), std::move(reader), std::move(writer), std::move(endpoint),
                   won->path, PeerInput::refused);
}

net::awaitable<SessionResult<MediaSession>> connect_sharer(SignalConnection& signal, std::string join_id,
                                                           v1::SessionGrant grant,
                                                           std::shared_ptr<secure::SecureSession> session,
                                                           PeerInput input, MediaSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  auto prepared = co_await prepare(signal, std::move(join_id), std::move(grant), settings);
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto endpoint = prepared->options.endpoint;
  auto won = co_await open_sharer_path(std::move(prepared->options), session, settings);
  if (prepared->keepalive) prepared->keepalive->stop();
  if (!won) co_return std::unexpected(std::move(won.error()));

  auto [reader, writer] = std::move(won->control).into_halves();
  secure::SecureConnection connection(won->link, std::move(session));
  co_return finish(executor, std::move(connection), std::move(reader), std::move(writer), std::move(endpoint),
                   won->path, input);
}

}  // namespace varno::session::media
