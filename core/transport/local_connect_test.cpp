#include "transport/local_connect.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>

namespace varno::transport {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using Kind = LocalConnectError::Kind;

void run_async(std::function<net::awaitable<void>(net::any_io_executor)> body) {
  net::io_context io;
  bool finished = false;
  std::exception_ptr failure;
  net::co_spawn(io, body(io.get_executor()), [&](std::exception_ptr e) {
    finished = true;
    failure = e;
  });
  io.run_for(10s);
  EXPECT_TRUE(finished) << "the test body did not finish";
  if (failure) std::rethrow_exception(failure);
}

// A loopback listener that never accepts on its own, so that a test can tell whether anyone connected.
class Listener {
 public:
  explicit Listener(net::any_io_executor ex, int backlog = net::socket_base::max_listen_connections)
      : acceptor_(ex) {
    acceptor_.open(tcp::v4());
    acceptor_.bind({net::ip::address_v4::loopback(), 0});
    acceptor_.listen(backlog);
    acceptor_.non_blocking(true);
  }
  tcp::endpoint endpoint() const { return acceptor_.local_endpoint(); }
  // Connections made to it so far.
  int accepted() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = acceptor_.accept(ec);
      if (ec) return accepted_;
      ++accepted_;
      held_.push_back(std::move(socket));
    }
  }

 private:
  tcp::acceptor acceptor_;
  std::list<tcp::socket> held_;
  int accepted_ = 0;
};

// A loopback port that refuses connections: bound, so nobody else takes it, but not listening.
class RefusingPort {
 public:
  explicit RefusingPort(net::any_io_executor ex) : socket_(ex) {
    socket_.open(tcp::v4());
    socket_.bind({net::ip::address_v4::loopback(), 0});
  }
  tcp::endpoint endpoint() const { return socket_.local_endpoint(); }

 private:
  tcp::socket socket_;
};

tcp::endpoint at(const char* address, std::uint16_t port = 5900) { return {net::ip::make_address(address), port}; }

TEST(ConnectLocalOnly, RefusesBeforeTryingAnyAddress) {
  struct Case {
    const char* name;
    std::vector<const char*> others;  // placed after the answering local listener
    AddressScope scope;
  };
  const Case cases[] = {
      {"public after a local one", {"203.0.113.7"}, AddressScope::other},
      {"mapped public", {"::ffff:203.0.113.7"}, AddressScope::other},
      {"unspecified", {"0.0.0.0"}, AddressScope::unusable},
      {"multicast then public", {"192.168.1.5", "ff02::1", "203.0.113.7"}, AddressScope::unusable},
      {"public then multicast", {"2001:db8::1", "224.0.0.1"}, AddressScope::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      Listener listener(ex);
      std::vector<tcp::endpoint> resolved{listener.endpoint()};
      for (const char* other : c.others) resolved.push_back(at(other));
      auto result = co_await connect_local_only(resolved);
      EXPECT_FALSE(result.has_value());
      if (!result) {
        EXPECT_EQ(result.error().kind, Kind::NotLocal);
        EXPECT_EQ(result.error().scope, c.scope);
      }
      EXPECT_EQ(listener.accepted(), 0) << "a refused name must not be connected to";
    });
  }
}

TEST(ConnectLocalOnly, TriesTheAddressesInOrderUntilOneAnswers) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    RefusingPort refusing_a(ex), refusing_b(ex);
    Listener first(ex), second(ex);
    const std::vector resolved{refusing_a.endpoint(), refusing_b.endpoint(), first.endpoint(), second.endpoint()};
    auto result = co_await connect_local_only(resolved);
    EXPECT_TRUE(result.has_value());
    if (result) {
      EXPECT_EQ(result->remote_endpoint(), first.endpoint());
    }
    EXPECT_EQ(first.accepted(), 1);
    EXPECT_EQ(second.accepted(), 0) << "no address is tried after the first connection";
  });
}

TEST(ConnectLocalOnly, ReportsTheLastAttemptWhenNoneAnswers) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    RefusingPort a(ex), b(ex);
    const std::vector resolved{a.endpoint(), b.endpoint()};
    auto result = co_await connect_local_only(resolved);
    EXPECT_FALSE(result.has_value());
    if (!result) {
      EXPECT_EQ(result.error().kind, Kind::Connect);
      EXPECT_EQ(result.error().error.kind, wire::IoErrorKind::ConnectionRefused) << result.error().error.text;
    }
  });
}

TEST(ConnectLocalOnly, NoAddressIsAResolveFailure) {
  run_async([](net::any_io_executor) -> net::awaitable<void> {
    const std::vector<tcp::endpoint> nothing;
    auto result = co_await connect_local_only(nothing);
    EXPECT_FALSE(result.has_value());
    if (!result) {
      EXPECT_EQ(result.error().kind, Kind::Resolve);
      EXPECT_EQ(result.error().error, (wire::IoError{wire::IoErrorKind::NotFound, "no address"}));
    }
  });
}

// Through the system resolver; only names that resolve without asking a name server.
TEST(ConnectLocalOnly, ResolvesTheHostFirst) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    Listener listener(ex);
    for (const char* host : {"127.0.0.1", "localhost"}) {
      SCOPED_TRACE(host);
      auto result = co_await connect_local_only(host, listener.endpoint().port());
      EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().error.text);
    }
    EXPECT_EQ(listener.accepted(), 2);

    struct Refused {
      const char* host;
      AddressScope scope;
    };
    for (const auto& r : {Refused{"203.0.113.7", AddressScope::other}, Refused{"0.0.0.0", AddressScope::unusable},
                          Refused{"ff02::1", AddressScope::unusable}}) {
      SCOPED_TRACE(r.host);
      auto result = co_await connect_local_only(r.host, 5900);
      EXPECT_FALSE(result.has_value());
      if (!result) {
        EXPECT_EQ(result.error().kind, Kind::NotLocal);
        EXPECT_EQ(result.error().scope, r.scope);
      }
    }
  });
}

// There is no time-out of its own; a caller's time-out cancels the attempt in progress, and no further address
// is tried. A listener whose backlog is full drops further connection requests, so a connect to it hangs.
TEST(ConnectLocalOnly, CallersTimeOutEndsTheAttempt) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    Listener full(ex, 0);
    tcp::socket filler(ex);
    filler.connect(full.endpoint());
    Listener next(ex);
    net::steady_timer caller_limit(ex, 200ms);
    const auto started = std::chrono::steady_clock::now();
    const std::vector resolved{full.endpoint(), next.endpoint()};
    auto outcome = co_await (connect_local_only(resolved) ||
                             caller_limit.async_wait(net::use_awaitable));
    EXPECT_EQ(outcome.index(), 1u) << "the connect to a full backlog should hang";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // the caller's limit, with room for a slow machine
    EXPECT_EQ(next.accepted(), 0);
  });
}

}  // namespace
}  // namespace varno::transport
