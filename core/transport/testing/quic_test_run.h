#pragma once
// Runs one test body of the QUIC endpoint on a fresh io_context until every task and socket it started has
// finished.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <exception>

namespace varno::test {

template <class Body>
void run(Body body) {
  boost::asio::io_context io;
  bool finished = false;
  boost::asio::co_spawn(io, body(io), [&](std::exception_ptr error) {
    finished = true;
    if (error) std::rethrow_exception(error);
  });
  io.run();
  EXPECT_TRUE(finished);
}

}  // namespace varno::test
