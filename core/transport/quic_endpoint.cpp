#include "transport/quic_endpoint.h"

#include <fcntl.h>
#include <gnutls/crypto.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "async/on_strand.h"
#include "transport/quic_connection.h"

namespace varno::transport {
namespace quic_detail {
namespace {

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxUnaccepted = 16;
constexpr int kReadsPerWake = 64;
// Room for the bursts of a fast sender, so that the system does not drop what QUIC must then resend.
constexpr int kSocketBuffer = 4 * 1024 * 1024;

// Runs an operation of the connection on the endpoint's strand and resumes the caller on its own executor.
// The function object, and with it the reference to the connection, lives until the operation completes.
template <class F>
auto on_strand(std::shared_ptr<Connection> connection, F operation) {
  const Strand strand = connection->strand();
  return async::on_strand(strand, [c = std::move(connection), op = std::move(operation)]() { return op(*c); });
}

class QuicStream final : public LinkStream {
 public:
  QuicStream(std::shared_ptr<Connection> connection, std::int64_t id) : connection_(std::move(connection)), id_(id) {}
  ~QuicStream() override {
    net::post(connection_->strand(), [c = connection_, id = id_] { c->drop_stream(id); });
  }

  net::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) override {
    return on_strand(connection_, [id = id_, buffer](Connection& c) { return c.read(id, buffer); });
  }
  net::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView bytes) override {
    return on_strand(connection_, [id = id_, bytes](Connection& c) { return c.write(id, bytes); });
  }
  net::awaitable<wire::IoResult<void>> flush() override {
    return on_strand(connection_, [id = id_](Connection& c) { return c.flush_stream(id); });
  }
  net::awaitable<wire::IoResult<void>> shutdown() override {
    return on_strand(connection_, [id = id_](Connection& c) { return c.shutdown(id); });
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::int64_t id_;
};

class QuicLink final : public MediaLink {
 public:
  explicit QuicLink(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
  ~QuicLink() override { close(); }
  void close() override {
    net::post(connection_->strand(), [c = connection_] { c->close_when_sent(); });
  }

  net::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> open_stream() override {
    auto operation = on_strand(connection_, [](Connection& c) { return c.open_stream(); });
    auto id = co_await std::move(operation);
    if (!id) co_return std::unexpected(id.error());
    co_return std::make_unique<QuicStream>(connection_, *id);
  }
  net::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> accept_stream() override {
    auto operation = on_strand(connection_, [](Connection& c) { return c.accept_stream(); });
    auto id = co_await std::move(operation);
    if (!id) co_return std::unexpected(id.error());
    co_return std::make_unique<QuicStream>(connection_, *id);
  }
  net::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView bytes) override {
    auto operation = on_strand(
        connection_, [copy = wire::Bytes(bytes.begin(), bytes.end())](Connection& c) { return c.send_datagram(copy); });
    co_return co_await std::move(operation);
  }
  net::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() override {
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
      tasks_(strand_) {
  gnutls_rnd(GNUTLS_RND_KEY, reset_secret_.data(), reset_secret_.size());
}

void EndpointCore::start() {
  socket_.non_blocking(true);
  boost::system::error_code ignored;  // the system's defaults serve when it refuses
  socket_.set_option(net::socket_base::receive_buffer_size(kSocketBuffer), ignored);
  socket_.set_option(net::socket_base::send_buffer_size(kSocketBuffer), ignored);
  tasks_.spawn(receive_loop(shared_from_this()));
}

// Reads whatever is waiting, then answers: one flush per connection covers many packets. The system may hand
// over several packets of one sender at once, each of the size it reports.
net::awaitable<void> EndpointCore::receive_loop(std::shared_ptr<EndpointCore> self) {
  const int on = 1;
  ::setsockopt(self->socket_.native_handle(), SOL_UDP, UDP_GRO, &on, sizeof on);
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    auto [ec] = co_await self->socket_.async_wait(net::socket_base::wait_read, net::as_tuple(net::use_awaitable));
    if (!self->socket_.is_open() || ec == net::error::operation_aborted) break;
    for (int i = 0; i < kReadsPerWake && self->socket_.is_open(); ++i) {
      UdpAddress from;
      iovec data{buffer.data(), buffer.size()};
      alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(int))] = {};
      msghdr message{};
      message.msg_name = from.data();
      message.msg_namelen = static_cast<socklen_t>(from.capacity());
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const auto n = ::recvmsg(self->socket_.native_handle(), &message, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (n == 0) continue;  // an empty datagram carries nothing for QUIC
      from.resize(message.msg_namelen);
      std::size_t segment = static_cast<std::size_t>(n);
      for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level == SOL_UDP && h->cmsg_type == UDP_GRO) {
          int size = 0;
          std::memcpy(&size, CMSG_DATA(h), sizeof size);
          if (size > 0) segment = static_cast<std::size_t>(size);
        }
      }
      const wire::ByteView received(buffer.data(), static_cast<std::size_t>(n));
      for (std::size_t at = 0; at < received.size(); at += segment)
        self->dispatch(received.subspan(at, std::min(segment, received.size() - at)), from);
    }
    for (auto& connection : std::exchange(self->dirty_, {})) connection->flush();
  }
}

void EndpointCore::mark_dirty(const std::shared_ptr<Connection>& connection) {
  if (std::find(dirty_.begin(), dirty_.end(), connection) == dirty_.end()) dirty_.push_back(connection);
}

void EndpointCore::dispatch(wire::ByteView packet, const UdpAddress& from) {
  // Anything that is not a QUIC packet, such as the one-byte 0x00 that opens NAT bindings, is discarded here.
  ngtcp2_version_cid header;
  if (ngtcp2_pkt_decode_version_cid(&header, packet.data(), packet.size(), kCidLength) != 0) return;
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

net::awaitable<wire::IoResult<std::shared_ptr<Connection>>> EndpointCore::connect(UdpAddress peer) {
  if (released_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "endpoint closed"});
  auto connection = Connection::client(shared_from_this(), peer);
  if (!connection) co_return std::unexpected(connection.error());
  CloseUnlessKept attempt(*connection);
  (*connection)->flush();
  if (auto done = co_await (*connection)->handshake(); !done) co_return std::unexpected(done.error());
  co_return attempt.keep();
}

net::awaitable<wire::IoResult<std::shared_ptr<Connection>>> EndpointCore::accept() {
  for (;;) {
    while (!established_.empty()) {
      auto connection = std::move(established_.front());
      established_.pop_front();
      if (connection->ending() == Ending::open) co_return connection;
    }
    if (released_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "endpoint closed"});
    auto changed = accepted_.wait();
    co_await std::move(changed);
  }
}

void EndpointCore::established(const std::shared_ptr<Connection>& connection) {
  established_.push_back(connection);
  if (established_.size() > kMaxUnaccepted) {
    const auto oldest = std::move(established_.front());
    established_.pop_front();
    oldest->close_here();
  }
  accepted_.notify_all();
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
  accepted_.notify_all();
  close_if_unused();
}

void EndpointCore::close_if_unused() {
  if (!released_ || connections_ > 0 || !socket_.is_open()) return;
  boost::system::error_code ignored;
  socket_.close(ignored);
  writable_waiters_.clear();
}

EndpointCore::Sent EndpointCore::send(const UdpAddress& to, wire::ByteView packets, std::size_t segment) {
  if (segment == 0 || packets.size() <= segment) segment = packets.size();
  if (segment < packets.size() && !segmented_sends_) {
    for (std::size_t at = 0; at < packets.size(); at += segment) {
      const Sent sent = send(to, packets.subspan(at, std::min(segment, packets.size() - at)), 0);
      if (sent == Sent::blocked && at > 0) return Sent::yes;  // the rest is lost; recovery resends it
      if (sent != Sent::yes) return sent;
    }
    return Sent::yes;
  }

  iovec data{const_cast<std::uint8_t*>(packets.data()), packets.size()};
  msghdr message{};
  message.msg_name = const_cast<sockaddr*>(to.data());
  message.msg_namelen = static_cast<socklen_t>(to.size());
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(std::uint16_t))] = {};
  if (segment < packets.size()) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_UDP;
    header->cmsg_type = UDP_SEGMENT;
    header->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
    const auto size = static_cast<std::uint16_t>(segment);
    std::memcpy(CMSG_DATA(header), &size, sizeof size);
  }
  for (;;) {
    if (::sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT) >= 0) return Sent::yes;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::blocked;
    if (segment < packets.size() && (errno == EIO || errno == EINVAL || errno == ENOPROTOOPT)) {
      segmented_sends_ = false;  // the system cannot split sends here: send packet by packet
      return send(to, packets, segment);
    }
    return Sent::failed;
  }
}

void EndpointCore::wait_writable(std::shared_ptr<Connection> connection) {
  writable_waiters_.push_back(std::move(connection));
  if (writable_waiters_.size() > 1) return;
  // However the wait ends, its waiters leave the list: one left behind would keep every later wait from starting.
  // A failed wait sends nothing; their timers still run, and end them if the socket never takes more.
  socket_.async_wait(net::socket_base::wait_write, [self = shared_from_this()](boost::system::error_code ec) {
    auto waiters = std::exchange(self->writable_waiters_, {});
    if (ec) return;
    for (auto& waiter : waiters) waiter->resend_blocked();
  });
}

}  // namespace quic_detail

using quic_detail::EndpointCore;
namespace net = boost::asio;

wire::IoResult<QuicEndpoint> QuicEndpoint::create(net::any_io_executor executor, UniqueFd socket,
                                                  QuicSettings settings) {
  UniqueFd duplicate(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
  if (!duplicate)
    return std::unexpected(
        wire::IoError{wire::IoErrorKind::Other, std::string("cannot duplicate the socket: ") + std::strerror(errno)});
  if (!executor) return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "quic needs the asynchronous runtime"});
  const auto local = local_address_of(duplicate.get());
  if (!local) return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "the socket has no local address"});
  auto tls = quic_detail::TlsContext::make(settings);
  if (!tls) return std::unexpected(tls.error());

  quic_detail::Strand strand = net::make_strand(executor);
  net::ip::udp::socket udp(strand);
  boost::system::error_code ec;
  udp.assign(local->protocol(), duplicate.get(), ec);
  if (ec) return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "cannot use the socket: " + ec.message()});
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

net::awaitable<wire::IoResult<std::unique_ptr<MediaLink>>> QuicEndpoint::connect(UdpAddress peer) {
  auto core = core_;
  auto operation = async::on_strand(core->strand(), [core, peer]() { return core->connect(peer); });
  auto connection = co_await std::move(operation);
  if (!connection) co_return std::unexpected(connection.error());
  co_return std::make_unique<quic_detail::QuicLink>(std::move(*connection));
}

net::awaitable<wire::IoResult<std::unique_ptr<MediaLink>>> QuicEndpoint::accept() {
  auto core = core_;
  auto operation = async::on_strand(core->strand(), [core]() { return core->accept(); });
  auto connection = co_await std::move(operation);
  if (!connection) co_return std::unexpected(connection.error());
  co_return std::make_unique<quic_detail::QuicLink>(std::move(*connection));
}

wire::IoResult<void> QuicEndpoint::udp_send_to(const UdpAddress& address) const {
  const std::uint8_t zero = 0;
  if (::sendto(socket_.get(), &zero, 1, MSG_DONTWAIT, address.data(), static_cast<socklen_t>(address.size())) < 0)
    return std::unexpected(
        wire::IoError{wire::IoErrorKind::Other, std::string("cannot send: ") + std::strerror(errno)});
  return {};
}

}  // namespace varno::transport
