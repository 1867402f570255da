#pragma once
// Two peers for the channel tests: a pair of secure sessions from one handshake and a pair of linked in-memory
// media links, with a way to run one operation to its end.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/session.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/testing/paired_sessions.h"

namespace varno::test {

struct ChannelPeers {
  explicit ChannelPeers(std::size_t max_datagram_size = 1200) {
    auto sessions = paired_sessions("join-channels");
    viewer_session = sessions.viewer;
    sharer_session = sessions.sharer;
    std::tie(viewer_link, sharer_link) = MemoryLink::make_pair(io.get_executor(), max_datagram_size);
  }

  secure::SecureConnection viewer() const { return {viewer_link, viewer_session}; }
  secure::SecureConnection sharer() const { return {sharer_link, sharer_session}; }

  // A stream of the viewer's with the given bytes written on it, as a misbehaving peer would write them.
  std::unique_ptr<transport::LinkStream> raw_viewer_stream(const wire::Bytes& bytes) {
    auto raw = run(viewer_link->open_stream());
    EXPECT_TRUE(raw.has_value());
    auto n = run((*raw)->write(bytes));
    EXPECT_EQ(n, bytes.size());
    return std::move(*raw);
  }

  // Runs the operation until it ends; one that waits a minute with nothing to do is a fault of the test.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    boost::asio::co_spawn(
        io, [&]() -> boost::asio::awaitable<void> { result.emplace(co_await std::move(task)); },
        [&](std::exception_ptr e) {
          failure = e;
          done = true;
        });
    io.restart();
    while (!done) {
      if (io.run_one_for(std::chrono::seconds(60)) == 0) {
        std::fprintf(stderr, "a test operation never finished\n");
        std::abort();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

  boost::asio::io_context io;
  std::shared_ptr<secure::SecureSession> viewer_session;
  std::shared_ptr<secure::SecureSession> sharer_session;
  std::shared_ptr<MemoryLink> viewer_link;
  std::shared_ptr<MemoryLink> sharer_link;
};

// The first record of a channel's stream, sealed by `session`: the channel's announcement.
inline wire::Bytes announcement(secure::SecureSession& session, std::uint8_t channel, std::uint64_t sequence,
                                std::size_t payload = 0) {
  auto record = session.seal_stream_record(channel, sequence, wire::Bytes(payload, 0x5A));
  EXPECT_TRUE(record.has_value());
  return *record;
}

}  // namespace varno::test
