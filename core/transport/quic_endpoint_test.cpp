#include "transport/quic_endpoint.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gnutls/x509.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "relay_udp.h"
#include "transport/loopback_udp_socket.h"
#include "transport/quic_connection.h"
#include "transport/testing/quic_test_run.h"

namespace varno::transport {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;
using test::run;

// Ten times shorter than the system's times, so that idle and keep-alive behaviour shows within seconds; a
// handshake, slow under the sanitizers on a busy machine, keeps a few seconds.
QuicSettings short_times() {
  QuicSettings s;
  s.keep_alive_interval = 500ms;
  s.idle_timeout = 1500ms;
  s.handshake_timeout = 3000ms;
  return s;
}

QuicEndpoint make_endpoint(net::io_context& io, QuicSettings settings = short_times()) {
  auto endpoint = QuicEndpoint::create(io.get_executor(), test::loopback_udp_socket(), std::move(settings));
  if (!endpoint) throw std::runtime_error(endpoint.error().text);
  return std::move(*endpoint);
}

net::awaitable<void> sleep(std::chrono::milliseconds d) {
  net::steady_timer timer(co_await net::this_coro::executor, d);
  co_await timer.async_wait(net::use_awaitable);
}

net::awaitable<std::string> read_all(LinkStream& stream) {
  std::string text;
  std::array<std::uint8_t, 4096> buffer;
  for (;;) {
    auto n = co_await stream.read(buffer);
    if (!n) throw std::runtime_error(n.error().text);
    if (*n == 0) co_return text;
    text.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

net::awaitable<void> write_all(LinkStream& stream, std::string_view text) {
  wire::ByteView rest = wire::as_bytes(text);
  while (!rest.empty()) {
    auto n = co_await stream.write(rest);
    if (!n) throw std::runtime_error(n.error().text);
    rest = rest.subspan(*n);
  }
}

struct Pair {
  std::unique_ptr<MediaLink> client;
  std::unique_ptr<MediaLink> server;
};

net::awaitable<Pair> connect_pair(QuicEndpoint& client, QuicEndpoint& server, std::optional<UdpAddress> via = {}) {
  auto [c, s] = co_await (client.connect(via.value_or(server.local_address())) && server.accept());
  if (!c) throw std::runtime_error("connect: " + c.error().text);
  if (!s) throw std::runtime_error("accept: " + s.error().text);
  co_return Pair{std::move(*c), std::move(*s)};
}

// A datagram sent one way arrives; proves the connection still carries data.
net::awaitable<bool> datagram_arrives(MediaLink& from, MediaLink& to, wire::Bytes payload) {
  const auto sent = co_await from.send_datagram(payload);
  if (!sent) co_return false;
  auto got = co_await (to.receive_datagram() || sleep(1000ms));
  co_return got.index() == 0 && std::get<0>(got) && *std::get<0>(got) == payload;
}

std::size_t open_fds() {
  std::size_t n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir)) ++n;
  ::closedir(dir);
  return n;
}

TEST(QuicEndpoint, StreamsAndDatagramsBetweenTwoEndpoints) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    auto server = make_endpoint(io);
    auto [c, s] = co_await connect_pair(client, server);

    auto echo = [&]() -> net::awaitable<void> {
      auto stream = co_await s->accept_stream();
      if (!stream) throw std::runtime_error(stream.error().text);
      const std::string text = co_await read_all(**stream);
      co_await write_all(**stream, "echo:" + text);
      (void)co_await (*stream)->shutdown();
    };
    auto ask = [&]() -> net::awaitable<std::string> {
      auto stream = co_await c->open_stream();
      if (!stream) throw std::runtime_error(stream.error().text);
      const std::string big(200'000, 'x');  // more than one packet and one write
      co_await write_all(**stream, big);
      const auto flushed = co_await (*stream)->flush();
      EXPECT_TRUE(flushed);
      const auto ended = co_await (*stream)->shutdown();
      EXPECT_TRUE(ended);
      co_return co_await read_all(**stream);
    };
    const std::string answer = co_await (echo() && ask());
    EXPECT_EQ(answer.size(), 200'005u);
    EXPECT_EQ(answer.substr(0, 6), "echo:x");

    EXPECT_GT(c->max_datagram_size(), 1000u);
    EXPECT_LT(c->max_datagram_size(), 1453u);
    const bool largest = co_await datagram_arrives(*c, *s, wire::Bytes(c->max_datagram_size(), 0x5a));
    EXPECT_TRUE(largest);
    const bool empty = co_await datagram_arrives(*s, *c, wire::Bytes());
    EXPECT_TRUE(empty);

    // Dropping one side ends the path for the other.
    c.reset();
    auto after = co_await s->receive_datagram();
    EXPECT_FALSE(after);
    if (after) co_return;
    EXPECT_EQ(after.error().kind, wire::IoErrorKind::Other);
    EXPECT_EQ(after.error().text, "connection closed by peer");
  });
}

// Each kind of wait has a wake of its own; the end of the connection must reach all of them. The server waits to
// accept a second stream, for a datagram, to read more of the first stream and for room to write on it, while the
// client neither reads nor writes; then the client closes.
TEST(QuicEndpoint, EveryWaitEndsWhenThePeerCloses) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    auto server = make_endpoint(io);
    auto [c, s] = co_await connect_pair(client, server);
    auto opened = co_await c->open_stream();
    if (!opened) throw std::runtime_error(opened.error().text);
    co_await write_all(**opened, "x");
    auto accepted = co_await s->accept_stream();
    if (!accepted) throw std::runtime_error(accepted.error().text);
    std::array<std::uint8_t, 1> first{};
    const auto got = co_await (*accepted)->read(first);
    EXPECT_TRUE(got && *got == 1);

    int ended = 0;
    auto accepting = [&]() -> net::awaitable<void> {
      auto next = co_await s->accept_stream();
      EXPECT_FALSE(next);
      ++ended;
    };
    auto receiving = [&]() -> net::awaitable<void> {
      auto datagram = co_await s->receive_datagram();
      EXPECT_FALSE(datagram);
      ++ended;
    };
    auto reading = [&]() -> net::awaitable<void> {
      std::array<std::uint8_t, 64> buffer{};
      auto n = co_await (*accepted)->read(buffer);
      EXPECT_FALSE(n && *n > 0);
      ++ended;
    };
    // More than the client's stream window and the server's send buffer together: the last write waits for room.
    auto writing = [&]() -> net::awaitable<void> {
      const std::string big(3 * 1024 * 1024, 'y');
      wire::ByteView rest = wire::as_bytes(big);
      while (!rest.empty()) {
        auto n = co_await (*accepted)->write(rest);
        if (!n) break;
        rest = rest.subspan(*n);
      }
      EXPECT_FALSE(rest.empty());
      ++ended;
    };
    auto closing = [&]() -> net::awaitable<void> {
      co_await sleep(300ms);
      c->close();
    };
    auto all = (accepting() && receiving() && reading() && writing()) && closing();
    co_await (std::move(all) || sleep(20s));
    EXPECT_EQ(ended, 4);
  });
}

TEST(QuicEndpoint, OpeningWaitsForStreamCreditFromThePeer) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    auto server = make_endpoint(io);
    auto [c, s] = co_await connect_pair(client, server);
    std::vector<std::unique_ptr<LinkStream>> open;
    for (int i = 0; i < 100; ++i) {  // all the peer allows at once
      auto stream = co_await c->open_stream();
      EXPECT_TRUE(stream);
      if (!stream) co_return;
      open.push_back(std::move(*stream));
    }
    auto blocked = co_await (c->open_stream() || sleep(300ms));
    EXPECT_EQ(blocked.index(), 1u);

    // One stream ends in both directions; the peer then allows one more.
    auto finish_first = [&]() -> net::awaitable<void> {
      co_await write_all(*open.front(), "done");
      (void)co_await open.front()->shutdown();
      (void)co_await read_all(*open.front());
      open.front().reset();
    };
    auto serve_first = [&]() -> net::awaitable<void> {
      auto stream = co_await s->accept_stream();
      if (!stream) throw std::runtime_error(stream.error().text);
      (void)co_await read_all(**stream);
      (void)co_await (*stream)->shutdown();
    };
    co_await (finish_first() && serve_first());
    auto next = co_await (c->open_stream() || sleep(2000ms));
    EXPECT_EQ(next.index(), 0u);
  });
}

// A stream dropped right after its last write still delivers all of it, then its end.
TEST(QuicEndpoint, DroppedStreamDeliversWhatWasWrittenThenItsEnd) {
  // One byte; more than the first flight of packets; more than the send buffer and the peer's stream window.
  for (const std::size_t size : {std::size_t{1}, std::size_t{100 * 1024}, std::size_t{1'500'000}}) {
    SCOPED_TRACE(size);
    run([size](net::io_context& io) -> net::awaitable<void> {
      auto client = make_endpoint(io);
      auto server = make_endpoint(io);
      auto [c, s] = co_await connect_pair(client, server);
      std::string text(size, '\0');
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);

      auto write_and_drop = [&]() -> net::awaitable<void> {
        auto stream = co_await c->open_stream();
        if (!stream) throw std::runtime_error(stream.error().text);
        co_await write_all(**stream, text);
      };
      auto read_to_end = [&]() -> net::awaitable<std::string> {
        auto stream = co_await s->accept_stream();
        if (!stream) co_return "accept: " + stream.error().text;
        try {
          co_return co_await read_all(**stream);
        } catch (const std::exception& e) {
          co_return std::string("read: ") + e.what();
        }
      };
      co_await write_and_drop();
      auto got = co_await (read_to_end() || sleep(3000ms));
      EXPECT_EQ(got.index(), 0u) << "the reader saw no end";
      if (got.index() != 0) co_return;
      const std::string& received = std::get<0>(got);
      EXPECT_EQ(received.size(), size);
      EXPECT_TRUE(received == text) << received.substr(0, 80);
    });
  }
}

TEST(QuicEndpoint, DatagramSizeLimits) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    auto server = make_endpoint(io);
    auto [c, s] = co_await connect_pair(client, server);
    // A path starts at QUIC's 1200 bytes and grows once a larger probe gets through, as one does on loopback
    // shortly after the handshake. The limit is taken where it settles, or a datagram just above it could fit.
    constexpr std::size_t first_path_bytes = 1200;
    for (int i = 0; i < 1000 && c->max_datagram_size() <= first_path_bytes; ++i) co_await sleep(10ms);
    const std::size_t limit = c->max_datagram_size();
    EXPECT_GT(limit, first_path_bytes) << "the path never grew beyond its first size";
    if (limit <= first_path_bytes) co_return;

    // Too large for the path but below what any 1500-byte path could carry: reported as sent and dropped.
    for (std::size_t size : {limit + 1, std::size_t{1452}}) {
      SCOPED_TRACE(size);
      const auto sent = co_await c->send_datagram(wire::Bytes(size, 1));
      EXPECT_TRUE(sent);
    }
    // The next datagram to arrive is the small marker: the two above never left.
    const bool marker = co_await datagram_arrives(*c, *s, wire::Bytes(1, 42));
    EXPECT_TRUE(marker);

    for (std::size_t size : {std::size_t{1453}, std::size_t{1500}}) {
      SCOPED_TRACE(size);
      auto refused = co_await c->send_datagram(wire::Bytes(size, 1));
      EXPECT_FALSE(refused);
      if (!refused) {
        EXPECT_EQ(refused.error().kind, wire::IoErrorKind::Other);
      }
    }
    EXPECT_EQ(c->queued_datagram_bytes(), 0u);
  });
}

TEST(QuicEndpoint, OtherAlpnDoesNotConnectAndAcceptingGoesOn) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto server = make_endpoint(io);
    QuicSettings other = short_times();
    other.alpn = "varno/2";
    auto wrong = make_endpoint(io, other);
    auto right = make_endpoint(io);

    auto refused = co_await wrong.connect(server.local_address());
    EXPECT_FALSE(refused);
    if (!refused) {
      EXPECT_EQ(refused.error().kind, wire::IoErrorKind::Other);
    }

    // The failed handshake is not handed to accept; the next good connection is.
    auto [c, s] = co_await connect_pair(right, server);
    const bool carried = co_await datagram_arrives(*c, *s, wire::Bytes(3, 1));
    EXPECT_TRUE(carried);
  });
}

// A client whose handshake stalls after its first packet holds up neither the accepting of others nor
// anything for longer than the handshake time-out. The time-out is long enough here that a prompt accept,
// even on a slow machine, lies well before it.
TEST(QuicEndpoint, StalledHandshakeDoesNotHoldUpAccepting) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto settings = short_times();
    settings.handshake_timeout = 4000ms;
    auto server = make_endpoint(io, settings);
    auto stalled = make_endpoint(io, settings);
    auto prompt = make_endpoint(io, settings);
    fixture::UdpDropProxy proxy(server.local_address().port());
    proxy.pass_only(1);
    const auto start = Clock::now();
    auto stalling = [&]() -> net::awaitable<bool> {
      auto link = co_await stalled.connect(*parse_socket_address("127.0.0.1:" + std::to_string(proxy.port())));
      co_return link.has_value();
    };
    auto accepting = [&]() -> net::awaitable<Clock::duration> {
      co_await sleep(100ms);  // the stalled handshake has begun on the server
      auto [c, s] = co_await connect_pair(prompt, server);
      co_return Clock::now() - start;
    };
    auto [stalled_connected, accepted_after] = co_await (stalling() && accepting());
    EXPECT_FALSE(stalled_connected);
    EXPECT_LT(accepted_after, 3000ms);
    EXPECT_LT(Clock::now() - start, 4000ms + 10s);
  });
}

TEST(QuicEndpoint, AnyServerCertificateIsAccepted) {
  struct Case {
    const char* name;
    std::string certificate_name;
    std::chrono::seconds from, until;
  };
  const Case cases[] = {
      {"another name", "someone-else.example", -1h, 24h},
      {"expired", "varno", -48h, -24h},
      {"not yet valid", "varno", 24h, 48h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run([&](net::io_context& io) -> net::awaitable<void> {
      QuicSettings odd = short_times();
      odd.certificate_name = c.certificate_name;
      odd.certificate_valid_from = c.from;
      odd.certificate_valid_until = c.until;
      auto server = make_endpoint(io, odd);
      auto client = make_endpoint(io);
      auto pair = co_await connect_pair(client, server);
      const bool carried = co_await datagram_arrives(*pair.client, *pair.server, wire::Bytes(1, 9));
      EXPECT_TRUE(carried);
    });
  }
}

// Server credentials whose certificate carries the key of `certified` while the handshake is signed with
// `signing`; GnuTLS is told not to refuse the mismatch itself.
gnutls_certificate_credentials_t credentials(gnutls_x509_privkey_t certified, gnutls_x509_privkey_t signing) {
  gnutls_x509_crt_t crt;
  gnutls_x509_crt_init(&crt);
  const unsigned char serial = 1;
  gnutls_x509_crt_set_version(crt, 3);
  gnutls_x509_crt_set_serial(crt, &serial, 1);
  gnutls_x509_crt_set_activation_time(crt, std::time(nullptr) - 3600);
  gnutls_x509_crt_set_expiration_time(crt, std::time(nullptr) + 3600);
  gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, "varno", 5, GNUTLS_FSAN_SET);
  gnutls_x509_crt_set_key(crt, certified);
  gnutls_x509_crt_sign2(crt, crt, certified, GNUTLS_DIG_SHA256, 0);
  gnutls_certificate_credentials_t result;
  gnutls_certificate_allocate_credentials(&result);
  gnutls_certificate_set_flags(result, GNUTLS_CERTIFICATE_SKIP_KEY_CERT_MATCH);
  EXPECT_EQ(gnutls_certificate_set_x509_key(result, &crt, 1, signing), 0);
  gnutls_x509_crt_deinit(crt);
  return result;
}

// Any certificate is accepted, but the server must still sign the handshake with the certificate's key.
TEST(QuicEndpoint, ServerMustHoldTheKeyOfItsCertificate) {
  gnutls_x509_privkey_t key, other;
  for (auto* k : {&key, &other}) {
    gnutls_x509_privkey_init(k);
    gnutls_x509_privkey_generate(*k, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
  }
  for (const bool holds_key : {true, false}) {
    SCOPED_TRACE(holds_key ? "holds the key" : "signs with another key");
    run([&](net::io_context& io) -> net::awaitable<void> {
      gnutls_certificate_credentials_t client_side;
      gnutls_certificate_allocate_credentials(&client_side);
      quic_detail::TlsContext tls(credentials(key, holds_key ? key : other), client_side, "varno/1", "varno");
      auto strand = net::make_strand(io.get_executor());
      net::ip::udp::socket socket(strand, *parse_socket_address("127.0.0.1:0"));
      auto server =
          std::make_shared<quic_detail::EndpointCore>(strand, std::move(socket), short_times(), std::move(tls));
      server->start();
      {
        auto client = make_endpoint(io);
        auto connected = co_await client.connect(server->local_address());
        EXPECT_EQ(connected.has_value(), holds_key);
      }
      net::post(server->strand(), [server] { server->release(); });
    });
  }
  gnutls_x509_privkey_deinit(key);
  gnutls_x509_privkey_deinit(other);
}

TEST(QuicEndpoint, SilencedPeerEndsTheConnectionAfterTheIdleTimeout) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto server = make_endpoint(io);
    auto client = make_endpoint(io);
    fixture::UdpDropProxy proxy(server.local_address().port());
    auto [c, s] =
        co_await connect_pair(client, server, *parse_socket_address("127.0.0.1:" + std::to_string(proxy.port())));

    proxy.silence();
    const auto start = Clock::now();
    auto lost = co_await c->receive_datagram();
    const auto took = Clock::now() - start;
    EXPECT_FALSE(lost);
    if (!lost) {
      EXPECT_EQ(lost.error().text, "connection timed out");
    }
    EXPECT_GE(took, 1200ms);
    EXPECT_LT(took, 1500ms + 10s);  // the idle time-out, with room for a slow machine
    auto server_side = co_await s->accept_stream();
    EXPECT_FALSE(server_side);
  });
}

TEST(QuicEndpoint, KeepAliveHoldsAnIdleConnection) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto server = make_endpoint(io);
    auto client = make_endpoint(io);
    auto [c, s] = co_await connect_pair(client, server);
    co_await sleep(3000ms);  // twice the idle time-out without a byte of application data
    const bool there = co_await datagram_arrives(*c, *s, wire::Bytes(1, 1));
    EXPECT_TRUE(there);
    const bool back = co_await datagram_arrives(*s, *c, wire::Bytes(1, 2));
    EXPECT_TRUE(back);
  });
}

// Nothing but the connection's own timers can bring back stream bytes whose every packet was lost, since no
// later packet arrives to tell of the loss: the probe timeout resends them, again and again while the path is
// down, and they arrive once it is back. The path's loss in the middle of a transfer, shown by acknowledgements,
// is recovered as well.
TEST(QuicEndpoint, StreamBytesLostOnTheWayAreSentAgainUntilTheyArrive) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto server = make_endpoint(io);
    auto client = make_endpoint(io);
    fixture::UdpDropProxy proxy(server.local_address().port());
    auto [c, s] =
        co_await connect_pair(client, server, *parse_socket_address("127.0.0.1:" + std::to_string(proxy.port())));

    std::string text(512 * 1024, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
    proxy.silence();
    auto sending = [&]() -> net::awaitable<void> {
      auto stream = co_await c->open_stream();
      if (!stream) throw std::runtime_error(stream.error().text);
      co_await write_all(**stream, std::string_view(text).substr(0, 1000));
      co_await sleep(400ms);  // several probe timeouts, well within the idle time-out
      proxy.drop_every(9);
      proxy.pass_all();
      co_await write_all(**stream, std::string_view(text).substr(1000));
      auto ended = co_await (*stream)->shutdown();
      if (!ended) throw std::runtime_error(ended.error().text);
      (void)co_await read_all(**stream);
    };
    auto receiving = [&]() -> net::awaitable<std::string> {
      auto stream = co_await s->accept_stream();
      if (!stream) throw std::runtime_error(stream.error().text);
      auto got = co_await read_all(**stream);
      auto ended = co_await (*stream)->shutdown();
      if (!ended) throw std::runtime_error(ended.error().text);
      co_return got;
    };
    auto outcome = co_await ((sending() && receiving()) || sleep(60s));
    EXPECT_EQ(outcome.index(), 0u) << "the stream stalled";
    if (outcome.index() == 0) {
      EXPECT_TRUE(std::get<0>(outcome) == text);
    }
  });
}

// A burst of datagrams larger than the congestion window, whose last packets or their acknowledgements are
// lost, must not leave the window full for good: the connection probes, learns of the loss and sends on. Each
// round is a burst of full datagrams and then small ones carrying the round's number; the next round starts
// once a small one of this round has arrived.
TEST(QuicEndpoint, DatagramsKeepFlowingWhenTheEndOfABurstIsLost) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto server = make_endpoint(io, QuicSettings{});
    auto client = make_endpoint(io, QuicSettings{});
    fixture::UdpDropProxy proxy(server.local_address().port());
    auto [c, s] =
        co_await connect_pair(client, server, *parse_socket_address("127.0.0.1:" + std::to_string(proxy.port())));
    proxy.drop_every(20);

    int small_received = 0;
    auto rounds = [&](MediaLink& from, MediaLink& to) -> net::awaitable<void> {
      for (std::uint8_t round = 1; small_received < 3000; ++round) {
        const wire::Bytes full(from.max_datagram_size(), 0xff);
        const wire::Bytes small(1, round);
        for (std::size_t sent = 0; sent < 250'000; sent += full.size()) (void)co_await from.send_datagram(full);
        for (int i = 0; i < 300; ++i) (void)co_await from.send_datagram(small);
        bool round_arrived = false;
        while (!round_arrived) {
          auto got = co_await to.receive_datagram();
          if (!got) throw std::runtime_error(got.error().text);
          if (got->size() != 1) continue;
          ++small_received;
          round_arrived = got->front() == round;
        }
      }
    };
    auto outcome = co_await (rounds(*c, *s) || sleep(60s));
    EXPECT_EQ(outcome.index(), 0u) << "stalled after " << small_received << " small datagrams";
  });
}

TEST(QuicEndpoint, ConnectToASilentAddressGivesUpAfterTheHandshakeTimeout) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    const auto silent = test::loopback_udp_socket();
    const auto start = Clock::now();
    auto result = co_await client.connect(*local_address_of(silent.get()));
    EXPECT_FALSE(result);
    if (!result) {
      EXPECT_EQ(result.error().kind, wire::IoErrorKind::Other);
    }
    EXPECT_LT(Clock::now() - start, 3000ms + 10s);  // the handshake time-out, with room for a slow machine
  });
}

TEST(QuicEndpoint, UdpSendToSendsOneZeroByteFromTheQuicPortAndThePeerIgnoresIt) {
  run([](net::io_context& io) -> net::awaitable<void> {
    auto client = make_endpoint(io);
    auto server = make_endpoint(io);
    const auto receiver = test::loopback_udp_socket();
    const auto sent = client.udp_send_to(*local_address_of(receiver.get()));
    EXPECT_TRUE(sent);
    std::uint8_t buffer[16];
    UdpAddress from;
    socklen_t length = static_cast<socklen_t>(from.capacity());
    const auto n = ::recvfrom(receiver.get(), buffer, sizeof buffer, 0, from.data(), &length);
    from.resize(length);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(from, client.local_address());

    auto [c, s] = co_await connect_pair(client, server);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(server.udp_send_to(client.local_address()));
    const bool there = co_await datagram_arrives(*c, *s, wire::Bytes(1, 7));
    EXPECT_TRUE(there);
    const bool back = co_await datagram_arrives(*s, *c, wire::Bytes(1, 8));
    EXPECT_TRUE(back);
  });
}

TEST(QuicEndpoint, DroppedEndpointEndsAcceptAndReleasesItsSockets) {
  const std::size_t before = open_fds();
  run([](net::io_context& io) -> net::awaitable<void> {
    std::optional<QuicEndpoint> server = make_endpoint(io);
    auto client = make_endpoint(io);
    {
      auto pair = co_await connect_pair(client, *server);
      auto stream = co_await pair.client->open_stream();
      EXPECT_TRUE(stream);
      co_await write_all(**stream, "left unread");
    }
    auto waiting = server->accept();
    auto drop = [&]() -> net::awaitable<void> {
      co_await sleep(50ms);
      server.reset();
    };
    auto accepted = co_await (std::move(waiting) && drop());
    EXPECT_FALSE(accepted);
    if (!accepted) {
      EXPECT_EQ(accepted.error().kind, wire::IoErrorKind::NotConnected);
    }
  });
  EXPECT_EQ(open_fds(), before);
}

}  // namespace
}  // namespace varno::transport
