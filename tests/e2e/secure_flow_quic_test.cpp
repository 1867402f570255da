// The secure-channel flow of two parties over a QUIC media link: directly between two endpoints, and through the
// relay's UDP port, where both media sockets registered with the session's ticket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "protocol-share/secure/testing/secure_flow_scenario.h"
#include "relay_udp.h"
#include "transport/loopback_udp_socket.h"
#include "transport/public_address.h"
#include "transport/quic_endpoint.h"

namespace varno::test {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;

// The viewer's endpoint connects to `target` (the sharer's own address when none is given, else the relay's)
// and the sharer's accepts; then both parties run the flow over the two links. The endpoints live only in this
// task, so that everything has closed when it ends.
net::awaitable<test::FlowOutcome> connect_and_run(transport::UniqueFd viewer_socket, transport::UniqueFd sharer_socket,
                                                  std::optional<transport::UdpAddress> target) {
  const auto executor = co_await net::this_coro::executor;
  auto viewer = transport::QuicEndpoint::create(executor, std::move(viewer_socket));
  auto sharer = transport::QuicEndpoint::create(executor, std::move(sharer_socket));
  if (!viewer || !sharer) throw std::runtime_error("no endpoint");
  auto [viewer_link, sharer_link] =
      co_await (viewer->connect(target.value_or(sharer->local_address())) && sharer->accept());
  if (!viewer_link) throw std::runtime_error("connect: " + viewer_link.error().text);
  if (!sharer_link) throw std::runtime_error("accept: " + sharer_link.error().text);
  test::LinkPair links{std::move(*viewer_link), std::move(*sharer_link)};
  const auto outcome = co_await test::run_secure_flow(std::move(links));
  co_return outcome;
}

test::FlowOutcome run(net::awaitable<test::FlowOutcome> task) {
  net::io_context io;
  std::optional<test::FlowOutcome> outcome;
  net::co_spawn(io, std::move(task), [&](std::exception_ptr error, test::FlowOutcome o) {
    if (error) std::rethrow_exception(error);
    outcome = o;
  });
  io.run_for(20s);
  if (!outcome) throw std::runtime_error("the flow never finished");
  return *outcome;
}

TEST(SecureFlowOverQuic, DirectlyBetweenTwoEndpoints) {
  const auto outcome = run(connect_and_run(test::loopback_udp_socket(), test::loopback_udp_socket(), std::nullopt));
  EXPECT_TRUE(outcome.viewer_done);
  EXPECT_TRUE(outcome.sharer_done);
}

TEST(SecureFlowOverQuic, ThroughTheRelaysUdpPort) {
  for (const int loss : {0, 10}) {
    SCOPED_TRACE(testing::Message() << loss << "% of forwarded datagrams lost");
    fixture::RelayUdp relay;
    relay.set_loss_percent(loss);
    const wire::Bytes ticket{0x7e, 0x11, 0x05};
    // Each side's media socket learns its public address from the relay, which registers it for the ticket.
    auto viewer = transport::open_media_socket(relay.address(), ticket);
    auto sharer = transport::open_media_socket(relay.address(), ticket);
    ASSERT_TRUE(viewer && sharer);
    const auto outcome = run(connect_and_run(std::move(viewer->socket), std::move(sharer->socket), viewer->relay));
    EXPECT_TRUE(outcome.viewer_done);
    EXPECT_TRUE(outcome.sharer_done);
    EXPECT_GT(relay.forwarded(), 10);
  }
}

net::awaitable<bool> connects(transport::UniqueFd socket, transport::UdpAddress target) {
  transport::QuicSettings settings;
  settings.handshake_timeout = 300ms;
  auto endpoint = transport::QuicEndpoint::create(co_await net::this_coro::executor, std::move(socket), settings);
  if (!endpoint) throw std::runtime_error(endpoint.error().text);
  co_return (co_await endpoint->connect(target)).has_value();
}

TEST(SecureFlowOverQuic, TheRelayForwardsOnlyBetweenTheTicketsTwoSockets) {
  fixture::RelayUdp relay;
  auto viewer = transport::open_media_socket(relay.address(), wire::Bytes{0x01});
  auto sharer = transport::open_media_socket(relay.address(), wire::Bytes{0x02});
  ASSERT_TRUE(viewer && sharer);
  net::io_context io;
  std::optional<bool> connected;
  net::co_spawn(io, connects(std::move(viewer->socket), viewer->relay), [&](std::exception_ptr error, bool c) {
    if (error) std::rethrow_exception(error);
    connected = c;
  });
  io.run_for(30s);  // returns once the attempt has ended
  ASSERT_TRUE(connected.has_value());
  EXPECT_FALSE(*connected);
  EXPECT_EQ(relay.forwarded(), 0);
}

}  // namespace
}  // namespace varno::test
