#include "api/own_devices/own_watch_session.h"

#include "async/race.h"

namespace varno::own_devices {

namespace net = boost::asio;
namespace v1 = rendezvous::v1;
using session::SessionError;
using session::SessionResult;

namespace {

std::int32_t notice_kind(std::int32_t wire) { return wire >= 0 && wire <= 4 ? wire : 0; }

}  // namespace

OwnWatchSession::OwnWatchSession(session::SignalConnection connection)
    : connection_(std::move(connection)), declines_(std::make_shared<DeclineQueue>(decline_queue_room)) {}

OwnWatchSession::~OwnWatchSession() { declines_->close(); }

net::awaitable<SessionResult<std::unique_ptr<OwnWatchSession>>> OwnWatchSession::open(
    std::string server_url, session::HelloIdentity identity, bool can_be_asked) {
  auto connecting = session::SignalConnection::connect(std::move(server_url), std::move(identity));
  auto connection = co_await std::move(connecting);
  if (!connection) co_return std::unexpected(connection.error());
  v1::WatchOwnDevices watch;
  watch.set_can_be_asked(can_be_asked);
  if (auto sent = connection->send(std::move(watch)); !sent) co_return std::unexpected(sent.error());
  co_return std::unique_ptr<OwnWatchSession>(new OwnWatchSession(std::move(*connection)));
}

SessionResult<void> OwnWatchSession::send_decline(std::string ask_id) {
  v1::DeclineOwnAsk decline;
  decline.set_ask_id(std::move(ask_id));
  return connection_.send(std::move(decline));
}

SessionResult<void> OwnWatchSession::send_queued_declines() {
  for (auto& ask_id : declines_->take_all())
    if (auto sent = send_decline(std::move(ask_id)); !sent) return sent;
  return {};
}

net::awaitable<SessionResult<OwnWatchEvent>> OwnWatchSession::next_event() {
  for (;;) {
    if (auto sent = send_queued_declines(); !sent) co_return std::unexpected(sent.error());
    // Only the connection's wait takes anything: the queue is merely looked at, so the branch that loses the
    // race never drops an ask id it had already taken. (The queue cannot end while this session exists.)
    auto received = connection_.receive();
    auto queued = declines_->ready();
    auto raced = async::race(std::move(received), std::move(queued));
    auto first = co_await std::move(raced);
    if (first.first == 1) continue;
    auto& envelope = *first.a;
    if (!envelope) {
      if (envelope.error().kind() == SessionError::Kind::Server) continue;
      co_return std::unexpected(envelope.error());
    }
    switch (envelope->body_case()) {
      case v1::Envelope::kOwnDevicesOnline: {
        const auto& ids = envelope->own_devices_online().device_ids();
        co_return DevicesOnline{{ids.begin(), ids.end()}};
      }
      case v1::Envelope::kOwnDeviceAsked:
        co_return DeviceAsked{envelope->own_device_asked().ask_id(), envelope->own_device_asked().from_device_id()};
      case v1::Envelope::kOwnDeviceNotice: {
        const auto& n = envelope->own_device_notice();
        co_return DeviceNotice{n.entry_id(), n.from_device_id(), n.to_device_id(), notice_kind(n.kind())};
      }
      default: continue;
    }
  }
}

}  // namespace varno::own_devices
