#include "transport/relay_stream.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace varno {
namespace {

namespace net = boost::asio;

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
      Bytes payload(size, 0x5a);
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

}  // namespace
}  // namespace varno
