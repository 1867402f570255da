#pragma once
// Two ends of one session for the tests of its side channels: paired secure sessions over linked in-memory links, each
// side with its channel set, and a runtime thread that runs their tasks while the test waits.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "session/channels/session_channels.h"

namespace varno::test {

struct SessionEnds {
  SessionEnds() {
    auto sessions = paired_sessions("join-side-channels");
    auto [viewer_link, sharer_link] = MemoryLink::make_pair(io.get_executor());
    viewer = secure::SecureConnection(viewer_link, sessions.viewer);
    sharer = secure::SecureConnection(sharer_link, sessions.sharer);
    viewer_channels = session::SessionChannels::start(io.get_executor(), *viewer, session::PeerInput::refused);
    sharer_channels = session::SessionChannels::start(io.get_executor(), *sharer, session::PeerInput::accepted);
    thread = std::thread([this] { io.run(); });
  }
  // The tasks still waiting are woken by the end of the channel sets and finish on the runtime before it stops,
  // so that nothing they hold is left behind; a runtime still busy after a minute is stopped all the same.
  ~SessionEnds() {
    viewer_channels.reset();
    sharer_channels.reset();
    viewer.reset();
    sharer.reset();
    work.reset();
    for (int i = 0; i < 6000 && !io.stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    io.stop();
    thread.join();
  }

  // Runs the operation on the runtime; a minute without an answer is a fault of the test.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    auto done = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << "a test operation never finished";
      std::abort();
    }
    return done.get();
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::optional<secure::SecureConnection> viewer;
  std::optional<secure::SecureConnection> sharer;
  std::shared_ptr<session::SessionChannels> viewer_channels;
  std::shared_ptr<session::SessionChannels> sharer_channels;
  std::thread thread;
};

}  // namespace varno::test
