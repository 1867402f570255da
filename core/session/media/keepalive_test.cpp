// The keep-alive task, counted at UDP sockets of the test's own.
#include "session/media/keepalive.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "async/testing/sim_clock.h"
#include "session/media/testing/media_test_support.h"

namespace varno::session::media {
namespace {

using namespace std::chrono_literals;
using test::KeepAliveCounter;

// On simulated time; a datagram sent on the loopback is in the counter's socket when the send returns.
TEST(KeepAlive, SendsAtOnceThenEveryPeriodToEachCandidateUntilStopped) {
  boost::asio::io_context io;
  auto clock = std::make_shared<varno::test::SimClock>(io);
  auto created = transport::QuicEndpoint::create(io.get_executor(), varno::test::loopback_udp_socket());
  ASSERT_TRUE(created);
  auto endpoint = std::make_shared<transport::QuicEndpoint>(std::move(*created));
  KeepAliveCounter first, second;
  auto keepalive = spawn_keepalive(io.get_executor(), endpoint, {first.address(), second.address()}, 200ms, clock);

  clock->run_for(0ms);
  EXPECT_EQ(first.drain(), 1) << "the first round goes out at once";
  EXPECT_EQ(second.drain(), 1);
  clock->run_for(199ms);
  EXPECT_EQ(first.drain(), 0);
  clock->run_for(201ms);  // rounds at 200 and 400 ms
  EXPECT_EQ(first.drain(), 2);
  EXPECT_EQ(second.drain(), 2);

  keepalive.stop();
  clock->run_for(10s);
  EXPECT_EQ(first.drain(), 0) << "nothing leaves after the stop";
  EXPECT_EQ(second.drain(), 0);
}

TEST(KeepAlive, DroppingTheHandleStopsTheTask) {
  boost::asio::io_context io;
  auto clock = std::make_shared<varno::test::SimClock>(io);
  auto created = transport::QuicEndpoint::create(io.get_executor(), varno::test::loopback_udp_socket());
  ASSERT_TRUE(created);
  KeepAliveCounter peer;
  {
    auto keepalive = spawn_keepalive(io.get_executor(), std::make_shared<transport::QuicEndpoint>(std::move(*created)),
                                     {peer.address()}, 100ms, clock);
    clock->run_for(50ms);
  }
  EXPECT_EQ(peer.drain(), 1);
  clock->run_for(10s);
  EXPECT_EQ(peer.drain(), 0);
}

}  // namespace
}  // namespace varno::session::media
