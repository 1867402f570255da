#include "transport/quic_endpoint.h"

#include <fcntl.h>
#include <gnutls/crypto.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "transport/quic_core.h"

namespace varno {
namespace quic_detail {
namespace {

constexpr std::size_t kShortCidLength = 18;
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxUnaccepted = 16;
constexpr int kReadsPerWake = 64;

// Runs an operation of the connection on the endpoint's strand and resumes the caller on its own executor.
// The function object, and with it the reference to the connection, lives until the operation completes.
// Coroutines keep the returned operation in a named variable before awaiting it: g++ 12 destroys temporaries
// of a co_await expression twice.
template <class F>
auto on_strand(std::shared_ptr<Connection> connection, F operation) {
  const Strand strand = connection->strand();
  return net::co_spawn(
      strand, [c = std::move(connection), op = std::move(operation)]() { return op(*c); }, net::use_awaitable);
}

class QuicStream final : public LinkStream {
 public:
  QuicStream(std::shared_ptr<Connection> connection, std::int64_t id) : connection_(std::move(connection)), id_(id) {}
  ~QuicStream() override {
    net::post(connection_->strand(), [c = connection_, id = id_] { c->drop_stream(id); });
  }

  net::awaitable<IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) override {
    return on_strand(connection_, [id = id_, buffer](Connection& c) { return c.read(id, buffer); });
  }
  net::awaitable<IoResult<std::size_t>> write(ByteView bytes) override {
    return on_strand(connection_, [id = id_, bytes](Connection& c) { return c.write(id, bytes); });
  }
  net::awaitable<IoResult<void>> flush() override {
    return on_strand(connection_, [id = id_](Connection& c) { return c.flush_stream(id); });
  }
  net::awaitable<IoResult<void>> shutdown() override {
    return on_strand(connection_, [id = id_](Connection& c) { return c.shutdown(id); });
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::int64_t id_;
};

class QuicLink final : public MediaLink {
 public:
  explicit QuicLink(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
  ~QuicLink() override { net::post(connection_->strand(), [c = connection_] { c->close_here(); }); }

  net::awaitable<IoResult<std::unique_ptr<LinkStream>>> open_stream() override {
    auto operation = on_strand(connection_, [](Connection& c) { return c.open_stream(); });
    auto id = co_await std::move(operation);
    if (!id) co_return std::unexpected(id.error());
    co_return std::make_unique<QuicStream>(connection_, *id);
  }
  net::awaitable<IoResult<std::unique_ptr<LinkStream>>> accept_stream() override {
    auto operation = on_strand(connection_, [](Connection& c) { return c.accept_stream(); });
    auto id = co_await std::move(operation);
    if (!id) co_return std::unexpected(id.error());
    co_return std::make_unique<QuicStream>(connection_, *id);
  }
  net::awaitable<IoResult<void>> send_datagram(ByteView bytes) override {
    auto operation = on_strand(connection_, [copy = Bytes(bytes.begin(), bytes.end())](Connection& c) {
      return c.send_datagram(copy);
    });
    co_return co_await std::move(operation);
  }
  net::awaitable<IoResult<Bytes>> receive_datagram() override {
    return on_strand(connection_, [](Connection& c) { return c.receive_datagram(); });
  }
  std::size_t max_datagram_size() const override { return connection_->max_datagram_size(); }
  std::size_t queued_datagram_bytes() const override { return connection_->queued_datagram_bytes(); }

 private:
  std::shared_ptr<Connection> connection_;
};

// Ends a connection attempt that its caller gave up on, so that it does not go on handshaking unseen.
class CloseUnlessKept {
 public:
  explicit CloseUnlessKept(std::shared_ptr<Connection> c) : connection_(std::move(c)) {}
  ~CloseUnlessKept() {
    if (connection_) connection_->close_here();
  }
  std::shared_ptr<Connection> keep() { return std::move(connection_); }

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace

EndpointCore::EndpointCore(Strand strand, net::ip::udp::socket socket, QuicSettings settings, TlsContext tls)
    : strand_(std::move(strand)),
      socket_(std::move(socket)),
      local_(socket_.local_endpoint()),
      settings_(std::move(settings)),
      tls_(std::move(tls)),
      accepted_(strand_) {
  gnutls_rnd(GNUTLS_RND_KEY, reset_secret_.data(), reset_secret_.size());
}

void EndpointCore::start() {
  socket_.non_blocking(true);
  net::co_spawn(strand_, receive_loop(shared_from_this()), net::detached);
}

net::awaitable<void> EndpointCore::receive_loop(std::shared_ptr<EndpointCore> self) {
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    UdpAddress from;
    auto [ec, n] = co_await self->socket_.async_receive_from(net::buffer(buffer), from,
                                                             net::as_tuple(net::use_awaitable));
    if (!self->socket_.is_open() || ec == net::error::operation_aborted) break;
    if (!ec) self->dispatch({buffer.data(), n}, from);
    // Take what else is waiting before answering, so that one flush covers many packets.
    for (int i = 0; i < kReadsPerWake && self->socket_.is_open(); ++i) {
      boost::system::error_code more;
      n = self->socket_.receive_from(net::buffer(buffer), from, 0, more);
      if (more) break;
      self->dispatch({buffer.data(), n}, from);
    }
    for (auto& connection : std::exchange(self->dirty_, {})) connection->flush();
  }
}

void EndpointCore::mark_dirty(const std::shared_ptr<Connection>& connection) {
  if (std::find(dirty_.begin(), dirty_.end(), connection) == dirty_.end()) dirty_.push_back(connection);
}

void EndpointCore::dispatch(ByteView packet, const UdpAddress& from) {
  // Anything that is not a QUIC packet, such as the one-byte 0x00 that opens NAT bindings, is discarded here.
  ngtcp2_version_cid header;
  if (ngtcp2_pkt_decode_version_cid(&header, packet.data(), packet.size(), kShortCidLength) != 0) return;
  const auto found = by_cid_.find(std::string(reinterpret_cast<const char*>(header.dcid), header.dcidlen));
  if (found != by_cid_.end()) {
    const std::shared_ptr<Connection> connection = found->second;
    connection->read_packet(packet, from);
    mark_dirty(connection);
    return;
  }
  if (released_ || header.version == 0 || connections_ >= kMaxConnections) return;
  ngtcp2_pkt_hd first;
  if (ngtcp2_accept(&first, packet.data(), packet.size()) != 0) return;
  auto connection = Connection::server(shared_from_this(), from, first);
  if (!connection) return;
  (*connection)->read_packet(packet, from);
  mark_dirty(*connection);
}

net::awaitable<IoResult<std::shared_ptr<Connection>>> EndpointCore::connect(UdpAddress peer) {
  if (released_) co_return std::unexpected(IoError{IoErrorKind::not_connected, "endpoint closed"});
  auto connection = Connection::client(shared_from_this(), peer);
  if (!connection) co_return std::unexpected(connection.error());
  CloseUnlessKept attempt(*connection);
  (*connection)->flush();
  if (auto done = co_await (*connection)->handshake(); !done) co_return std::unexpected(done.error());
  co_return attempt.keep();
}

net::awaitable<IoResult<std::shared_ptr<Connection>>> EndpointCore::accept() {
  for (;;) {
    while (!established_.empty()) {
      auto connection = std::move(established_.front());
      established_.pop_front();
      if (connection->ending() == Ending::open) co_return connection;
    }
    if (released_) co_return std::unexpected(IoError{IoErrorKind::not_connected, "endpoint closed"});
    co_await accepted_.wait();
  }
}

void EndpointCore::established(const std::shared_ptr<Connection>& connection) {
  established_.push_back(connection);
  if (established_.size() > kMaxUnaccepted) {
    const auto oldest = std::move(established_.front());
    established_.pop_front();
    oldest->close_here();
  }
  accepted_.notify();
}

void EndpointCore::add_cid(const std::string& cid, const std::shared_ptr<Connection>& connection) {
  by_cid_[cid] = connection;
}

void EndpointCore::remove_cid(const std::string& cid) { by_cid_.erase(cid); }

void EndpointCore::forget(const Connection& connection, std::span<const std::string> cids) {
  for (const auto& cid : cids) {
    const auto it = by_cid_.find(cid);
    if (it != by_cid_.end() && it->second.get() == &connection) by_cid_.erase(it);
  }
  --connections_;
  close_if_unused();
}

void EndpointCore::release() {
  released_ = true;
  for (auto& connection : std::exchange(established_, {})) connection->close_here();
  // Handshakes that nobody can accept any more end now; links already handed out keep their connections.
  std::vector<std::shared_ptr<Connection>> handshaking;
  for (const auto& [cid, connection] : by_cid_)
    if (!connection->established()) handshaking.push_back(connection);
  for (auto& connection : handshaking) connection->close_here();
  accepted_.notify();
  close_if_unused();
}

void EndpointCore::close_if_unused() {
  if (!released_ || connections_ > 0 || !socket_.is_open()) return;
  boost::system::error_code ignored;
  socket_.close(ignored);
  writable_waiters_.clear();
}

EndpointCore::Sent EndpointCore::send(const UdpAddress& to, const std::uint8_t* data, std::size_t length) {
  boost::system::error_code ec;
  socket_.send_to(net::buffer(data, length), to, 0, ec);
  if (!ec) return Sent::yes;
  if (ec == net::error::would_block || ec == net::error::try_again) return Sent::blocked;
  return Sent::failed;
}

void EndpointCore::wait_writable(std::shared_ptr<Connection> connection) {
  writable_waiters_.push_back(std::move(connection));
  if (writable_waiters_.size() > 1) return;
  socket_.async_wait(net::socket_base::wait_write, [self = shared_from_this()](boost::system::error_code ec) {
    if (ec) return;
    for (auto& waiter : std::exchange(self->writable_waiters_, {})) waiter->resend_blocked();
  });
}

}  // namespace quic_detail

using quic_detail::EndpointCore;
namespace net = boost::asio;

IoResult<QuicEndpoint> QuicEndpoint::create(net::any_io_executor executor, UniqueFd socket, QuicSettings settings) {
  UniqueFd duplicate(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
  if (!duplicate) return std::unexpected(IoError{IoErrorKind::other, std::string("cannot duplicate the socket: ") + std::strerror(errno)});
  if (!executor) return std::unexpected(IoError{IoErrorKind::other, "quic needs the asynchronous runtime"});
  const auto local = local_address_of(duplicate.get());
  if (!local) return std::unexpected(IoError{IoErrorKind::other, "the socket has no local address"});
  auto tls = quic_detail::TlsContext::make(settings);
  if (!tls) return std::unexpected(tls.error());

  quic_detail::Strand strand = net::make_strand(executor);
  net::ip::udp::socket udp(strand);
  boost::system::error_code ec;
  udp.assign(local->protocol(), duplicate.get(), ec);
  if (ec) return std::unexpected(IoError{IoErrorKind::other, "cannot use the socket: " + ec.message()});
  duplicate.release();

  auto core = std::make_shared<EndpointCore>(std::move(strand), std::move(udp), std::move(settings), std::move(*tls));
  core->start();
  return QuicEndpoint(std::move(core), std::move(socket));
}

QuicEndpoint::QuicEndpoint(std::shared_ptr<EndpointCore> core, UniqueFd socket)
    : core_(std::move(core)), socket_(std::move(socket)) {}

QuicEndpoint::~QuicEndpoint() {
  if (core_) net::post(core_->strand(), [core = core_] { core->release(); });
}

UdpAddress QuicEndpoint::local_address() const { return core_->local_address(); }

net::awaitable<IoResult<std::unique_ptr<MediaLink>>> QuicEndpoint::connect(UdpAddress peer) {
  auto core = core_;
  auto operation = net::co_spawn(core->strand(), [core, peer]() { return core->connect(peer); }, net::use_awaitable);
  auto connection = co_await std::move(operation);
  if (!connection) co_return std::unexpected(connection.error());
  co_return std::make_unique<quic_detail::QuicLink>(std::move(*connection));
}

net::awaitable<IoResult<std::unique_ptr<MediaLink>>> QuicEndpoint::accept() {
  auto core = core_;
  auto operation = net::co_spawn(core->strand(), [core]() { return core->accept(); }, net::use_awaitable);
  auto connection = co_await std::move(operation);
  if (!connection) co_return std::unexpected(connection.error());
  co_return std::make_unique<quic_detail::QuicLink>(std::move(*connection));
}

IoResult<void> QuicEndpoint::udp_send_to(const UdpAddress& address) const {
  const std::uint8_t zero = 0;
  if (::sendto(socket_.get(), &zero, 1, MSG_DONTWAIT, address.data(), static_cast<socklen_t>(address.size())) < 0)
    return std::unexpected(IoError{IoErrorKind::other, std::string("cannot send: ") + std::strerror(errno)});
  return {};
}

}  // namespace varno
