#pragma once
// Helpers shared by the relay link's tests: running a coroutine test body, pairing two links through the
// test relay, and moving whole byte strings through streams.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>

#include "async/clock.h"
#include "fixtures/relay_ws.h"
#include "transport/relay_link.h"
#include "wire/hex.h"

namespace varno::test {

namespace net = boost::asio;
using namespace std::chrono_literals;

// Runs a test body to its end on a fresh io_context, then lets the links and the relay wind down; a body
// that hangs fails the test after five minutes (generous: a loaded two-core machine took more than one for ten
// thousand datagrams under the sanitizers).
inline void run_async(std::function<net::awaitable<void>(net::any_io_executor)> body) {
  net::io_context io;
  bool finished = false;
  std::exception_ptr failure;
  net::co_spawn(io, body(io.get_executor()), [&](std::exception_ptr e) {
    finished = true;
    failure = e;
  });
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (!finished && !io.stopped() && std::chrono::steady_clock::now() < deadline) io.run_one_for(100ms);
  EXPECT_TRUE(finished) << "the test body did not finish";
  io.run_for(30s);  // returns as soon as the last task has ended
  EXPECT_TRUE(io.stopped()) << "tasks were still running after the test";
  if (failure) std::rethrow_exception(failure);
}

inline wire::Bytes text_bytes(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }

// The ready signal as a named value (core/async/README.md).
inline wire::Bytes ready_signal() { return wire::Bytes(1, 0x01); }

struct LinkPair {
  std::unique_ptr<transport::RelayLink> sharer;
  std::unique_ptr<transport::RelayLink> viewer;
};

inline net::awaitable<LinkPair> connect_pair(std::string url, transport::RelaySettings settings) {
  using namespace net::experimental::awaitable_operators;
  const wire::Bytes ticket = text_bytes("ticket-of-the-pair");
  auto [sharer, viewer] = co_await (transport::RelayLink::connect(url, ticket, false, settings) &&
                                    transport::RelayLink::connect(url, ticket, true, settings));
  EXPECT_TRUE(sharer.has_value()) << (sharer ? "" : sharer.error().text);
  EXPECT_TRUE(viewer.has_value()) << (viewer ? "" : viewer.error().text);
  LinkPair pair;
  if (sharer) pair.sharer = std::move(*sharer);
  if (viewer) pair.viewer = std::move(*viewer);
  co_return pair;
}

inline net::awaitable<LinkPair> connect_pair(std::string url) {
  return connect_pair(std::move(url), transport::RelaySettings{});
}

inline wire::Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  wire::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

inline std::string sha256(wire::ByteView bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return wire::to_hex(wire::ByteView(digest, length));
}

// Writes every byte, in pieces of at most `piece` bytes.
inline net::awaitable<bool> write_all(transport::LinkStream& stream, wire::ByteView bytes, std::size_t piece = 65536) {
  while (!bytes.empty()) {
    auto n = co_await stream.write(bytes.first(std::min(piece, bytes.size())));
    if (!n) co_return false;
    bytes = bytes.subspan(*n);
  }
  co_return (co_await stream.flush()).has_value();
}

// Reads until the peer ends its direction (or an error).
inline net::awaitable<wire::Bytes> read_to_end(transport::LinkStream& stream) {
  wire::Bytes all;
  wire::Bytes buffer(32768);
  for (;;) {
    auto n = co_await stream.read(buffer);
    if (!n || *n == 0) co_return all;
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

}  // namespace varno::test
