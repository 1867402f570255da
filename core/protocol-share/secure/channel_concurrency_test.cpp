#include "protocol-share/secure/channel.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <string>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/testing/paired_sessions.h"

namespace varno::secure {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

constexpr int rounds = 200;


wire::Bytes numbered(int i) {
  const std::string text = "record " + std::to_string(i);
  return wire::Bytes(text.begin(), text.end());
}

// The sharer sends back every record it reads; its reader and writer are two tasks of their own.
net::awaitable<void> echo(SecureConnection connection) {
  auto channel = co_await SecureChannel::accept(connection);
  EXPECT_TRUE(channel.has_value());
  if (!channel) co_return;
  auto [reader, writer] = std::move(*channel).split();
  for (int i = 0; i < rounds; ++i) {
    auto payload = co_await reader.read();
    EXPECT_TRUE(payload.has_value());
    if (!payload) co_return;
    EXPECT_TRUE((co_await writer.write(std::move(*payload))).has_value());
  }
}

net::awaitable<int> read_back(RecordReader reader) {
  int matched = 0;
  for (int i = 0; i < rounds; ++i) {
    auto payload = co_await reader.read();
    if (!payload || *payload != numbered(i)) co_return matched;
    ++matched;
  }
  co_return matched;
}

net::awaitable<void> write_out(RecordWriter writer) {
  for (int i = 0; i < rounds; ++i) EXPECT_TRUE((co_await writer.write(numbered(i))).has_value());
}

net::awaitable<void> send_datagrams(SecureConnection connection) {
  for (int i = 0; i < rounds; ++i) {
    EXPECT_TRUE((co_await connection.send_datagram(video_piece_channel, numbered(i))).has_value());
  }
}

// The in-memory link keeps datagrams in order and drops none of these, so each arrives once.
net::awaitable<int> receive_datagrams(SecureConnection connection) {
  int matched = 0;
  for (int i = 0; i < rounds; ++i) {
    auto datagram = co_await connection.receive_datagram();
    if (!datagram || datagram->payload != numbered(i)) co_return matched;
    ++matched;
  }
  co_return matched;
}

// The viewer opens the channel and runs its halves as two tasks.
net::awaitable<int> talk(SecureConnection connection) {
  auto channel = co_await SecureChannel::open(connection, input_channel);
  EXPECT_TRUE(channel.has_value());
  if (!channel) co_return 0;
  auto [reader, writer] = std::move(*channel).split();
  co_return co_await (read_back(std::move(reader)) && write_out(std::move(writer)));
}

// A channel's two halves in two tasks on a pool of threads, with datagrams sealed and opened meanwhile by the
// same sessions: every record and datagram arrives once, in order.
TEST(SecureChannelThreads, HalvesOfOneChannelWorkFromTwoTasks) {
  net::thread_pool pool(4);
  auto [sharer_session, viewer_session] = test::paired_sessions("join-threads");
  auto [viewer_link, sharer_link] = test::MemoryLink::make_pair(pool.get_executor());
  const SecureConnection viewer(viewer_link, viewer_session), sharer(sharer_link, sharer_session);

  net::co_spawn(pool, echo(sharer), net::detached);
  auto datagrams = net::co_spawn(pool, receive_datagrams(sharer), net::use_future);
  auto matched = net::co_spawn(pool, talk(viewer), net::use_future);
  auto sent = net::co_spawn(pool, send_datagrams(viewer), net::use_future);
  ASSERT_EQ(matched.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_EQ(datagrams.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(matched.get(), rounds);
  EXPECT_EQ(datagrams.get(), rounds);
  sent.get();
  pool.join();
}

}  // namespace
}  // namespace varno::secure
