#include "transport/relay_stream.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace varno::transport {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

// Payloads queued for a stream by the link's reader, then a caller that reads some bytes and drops the
// stream: every byte taken from the budget is back in it, whatever was read, in whatever pieces.
TEST(RelayStream, ADroppedStreamGivesEveryUnreadByteBackToTheBudget) {
  struct Case {
    const char* name;
    std::vector<std::size_t> payloads;
    std::size_t read;
    std::size_t piece;
  };
  const Case cases[] = {
      {"nothing read", {16000}, 0, 1000},
      {"part of a payload", {16000}, 15000, 1000},
      {"part of a payload in odd pieces", {16000}, 15000, 777},
      {"one payload to its end", {16000}, 16000, 4096},
      {"into the second payload", {16000, 500}, 16100, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto outgoing = std::make_shared<RelayFrameQueue>(16);
    auto inbound = std::make_shared<RelayInboundQueue>(RelayInboundQueue::unbounded);
    auto budget = std::make_shared<InboundBudget>(8 * 1024 * 1024);
    std::size_t queued = 0;
    for (const auto size : c.payloads) {
      wire::Bytes payload(size, 0x5a);
      budget->take(static_cast<std::uint32_t>(size));
      ASSERT_TRUE(inbound->try_push(payload));
      queued += size;
    }
    auto stream = std::make_unique<RelayStream>(2, outgoing, inbound, budget);
    std::size_t read = 0;
    net::co_spawn(
        io,
        [&]() -> net::awaitable<void> {
          std::vector<std::uint8_t> buffer(c.piece);
          while (read < c.read) {
            auto n = co_await stream->read(std::span(buffer).first(std::min(c.piece, c.read - read)));
            if (!n || *n == 0) break;
            read += *n;
          }
        },
        [](std::exception_ptr e) {
          if (e) std::rethrow_exception(e);
        });
    io.run();
    EXPECT_EQ(read, c.read);
    // The budget holds exactly what is still unread.
    EXPECT_EQ(budget->used(), queued - c.read);
    stream.reset();
    EXPECT_EQ(budget->used(), 0u);
  }
}

// Payloads queued for the stream come out in one read as far as the buffer reaches, in order, empty ones
// included; what does not fit waits for the next read.
TEST(RelayStream, OneReadTakesThePayloadsQueuedBehindTheFirst) {
  net::io_context io;
  auto inbound = std::make_shared<RelayInboundQueue>(RelayInboundQueue::unbounded);
  auto budget = std::make_shared<InboundBudget>(8 * 1024 * 1024);
  wire::Bytes sent;
  for (const std::size_t size : {1000, 0, 2000, 3000}) {
    wire::Bytes payload(size);
    for (auto& byte : payload) byte = static_cast<std::uint8_t>(sent.size() + (&byte - payload.data()));
    sent.insert(sent.end(), payload.begin(), payload.end());
    budget->take(static_cast<std::uint32_t>(size));
    ASSERT_TRUE(inbound->try_push(std::move(payload)));
  }
  RelayStream stream(2, std::make_shared<RelayFrameQueue>(16), inbound, budget);
  std::vector<std::size_t> reads;
  wire::Bytes received;
  net::co_spawn(
      io,
      [&]() -> net::awaitable<void> {
        wire::Bytes buffer(5000);
        for (int i = 0; i < 2; ++i) {
          auto n = co_await stream.read(buffer);
          if (!n) co_return;
          reads.push_back(*n);
          received.insert(received.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
        }
      },
      [](std::exception_ptr e) {
        if (e) std::rethrow_exception(e);
      });
  io.run();
  EXPECT_EQ(reads, (std::vector<std::size_t>{5000, 1000}));
  EXPECT_EQ(received, sent);
  EXPECT_EQ(budget->used(), 0u);
}

// A read or a write cancelled while it waits ends as a cancelled socket operation does, and leaves the stream in
// step: it took nothing from the peer's payloads and queued nothing for the link, and the next call works.
TEST(RelayStream, ACancelledReadOrWriteEndsAbortedAndLeavesTheStreamInStep) {
  net::io_context io;
  auto outgoing = std::make_shared<RelayFrameQueue>(1);
  auto inbound = std::make_shared<RelayInboundQueue>();
  auto budget = std::make_shared<InboundBudget>(1024);
  RelayStream stream(2, outgoing, inbound, budget);
  ASSERT_TRUE(outgoing->try_push(wire::Bytes{1}));  // the link's writer is behind: a write waits for room
  std::vector<std::uint8_t> buffer(8);
  const wire::Bytes data(4, 0x5a);
  const auto cancelled = [&](auto call) {
    net::cancellation_signal stop;
    auto ended = net::co_spawn(io, std::move(call), net::bind_cancellation_slot(stop.slot(), net::use_future));
    io.restart();
    io.poll();
    ASSERT_EQ(ended.wait_for(0s), std::future_status::timeout);
    stop.emit(net::cancellation_type::terminal);
    io.restart();
    io.poll();
    try {
      (void)ended.get();
      ADD_FAILURE() << "the cancelled call ended without an error";
    } catch (const boost::system::system_error& e) {
      EXPECT_EQ(e.code(), net::error::operation_aborted);
    }
  };
  {
    SCOPED_TRACE("read");
    cancelled(stream.read(buffer));
  }
  {
    SCOPED_TRACE("write");
    cancelled(stream.write(data));
  }
  EXPECT_EQ(outgoing->take_all().size(), 1u) << "the cancelled write queued nothing";
  budget->take(3);
  ASSERT_TRUE(inbound->try_push(wire::Bytes{7, 8, 9}));
  auto read = net::co_spawn(io, stream.read(buffer), net::use_future);
  auto written = net::co_spawn(io, stream.write(data), net::use_future);
  io.restart();
  io.run();
  EXPECT_EQ(read.get(), 3u);
  EXPECT_EQ(written.get(), data.size());
  EXPECT_EQ(outgoing->size(), 1u);
}

}  // namespace
}  // namespace varno::transport
