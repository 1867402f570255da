// The QUIC endpoint when its socket refuses to send: the system's send buffer is full, as it is behind a slow
// network card, which loopback never is.
#include <fcntl.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "async/clock.h"
#include "async/on_strand.h"
#include "transport/loopback_udp_socket.h"
#include "transport/quic_connection.h"
#include "transport/testing/quic_test_run.h"

namespace varno::transport {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using quic_detail::Connection;
using quic_detail::EndpointCore;
using test::run;

// A socket whose sends the system refuses until its peer reads: one end of a local packet socket pair whose other
// end never reads, filled. The endpoint takes it for its UDP socket, and it serves as one here: the pair ignores
// the address a send names, it refuses a send once what the peer holds fills its buffer, and it is ready to write
// again only when the peer reads.
class RefusingSocket {
 public:
  RefusingSocket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("cannot make a socket pair");
    sender_ = UniqueFd(ends[0]);
    peer_ = UniqueFd(ends[1]);
  }

  int fd() const { return sender_.get(); }

  // Sends until the system refuses more: after the endpoint started, which sets the size of the buffer.
  void fill() {
    const std::array<std::uint8_t, 1024> bytes{};
    while (::send(sender_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) {
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw std::runtime_error("cannot fill the send buffer");
  }

 private:
  UniqueFd sender_;
  UniqueFd peer_;  // never read
};

QuicSettings settings_with(std::chrono::milliseconds handshake_timeout, std::chrono::milliseconds idle_timeout) {
  QuicSettings s;
  s.keep_alive_interval = 500ms;
  s.handshake_timeout = handshake_timeout;
  s.idle_timeout = idle_timeout;
  return s;
}

std::shared_ptr<EndpointCore> core_on(net::io_context& io, int fd, const QuicSettings& settings) {
  auto tls = quic_detail::TlsContext::make(settings);
  if (!tls) throw std::runtime_error(tls.error().text);
  auto strand = net::make_strand(io.get_executor());
  net::ip::udp::socket socket(strand);
  socket.assign(net::ip::udp::v4(), ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  auto core = std::make_shared<EndpointCore>(strand, std::move(socket), settings, std::move(*tls));
  core->start();
  return core;
}

// A connection attempt whose every packet the socket refuses still ends by its deadlines: the probe timeout fires
// while the packets wait for the socket and must leave the timer set for the next deadline, the handshake
// time-out or, when that lies further, the idle close.
TEST(QuicRefusedSend, AConnectionWhoseSocketRefusesEndsAtItsDeadline) {
  struct Case {
    const char* name;
    std::chrono::milliseconds handshake_timeout, idle_timeout;
    const char* error;
  };
  // Each deadline lies after the first probe timeout, about a second from the start.
  const Case cases[] = {
      {"handshake time-out", 3000ms, 60'000ms, "handshake timed out"},
      {"idle close", 60'000ms, 1500ms, "connection timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run([&](net::io_context& io) -> net::awaitable<void> {
      RefusingSocket refusing;
      auto core = core_on(io, refusing.fd(), settings_with(c.handshake_timeout, c.idle_timeout));
      refusing.fill();
      const auto silent = test::loopback_udp_socket();
      const UdpAddress peer = *local_address_of(silent.get());
      auto connecting = async::on_strand(core->strand(), [core, peer] { return core->connect(peer); });
      auto outcome = co_await (std::move(connecting) || async::sleep_for(30s));
      EXPECT_EQ(outcome.index(), 0u) << "the attempt outlived its deadline";
      if (outcome.index() == 0) {
        const auto& connected = std::get<0>(outcome);
        EXPECT_FALSE(connected);
        if (!connected) {
          EXPECT_EQ(connected.error().text, c.error);
        }
      }
      net::post(core->strand(), [core] { core->release(); });
    });
  }
}

// A connection that waits for room on a socket whose wait fails is let go, not kept waiting on a list that would
// stop every later wait from starting. In a program a wait fails when the socket closes, as it has here.
TEST(QuicRefusedSend, AFailedWaitForRoomLetsGoOfItsWaiters) {
  std::weak_ptr<Connection> waiter;
  run([&](net::io_context& io) -> net::awaitable<void> {
    const auto socket = test::loopback_udp_socket();
    auto core = core_on(io, socket.get(), settings_with(3000ms, 1500ms));
    const auto silent = test::loopback_udp_socket();
    auto wait_on_closed_socket = [core, peer = *local_address_of(silent.get()), &waiter]() -> net::awaitable<void> {
      auto connection = Connection::client(core, peer);
      if (!connection) throw std::runtime_error(connection.error().text);
      waiter = *connection;
      (*connection)->close_here();
      core->release();  // no connection is left: the socket closes
      core->wait_writable(*connection);
      co_return;
    };
    auto waiting = net::co_spawn(core->strand(), wait_on_closed_socket, net::use_awaitable);
    co_await std::move(waiting);
  });
  EXPECT_TRUE(waiter.expired());
}

}  // namespace
}  // namespace varno::transport
