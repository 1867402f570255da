#include "async/thread_wake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varno::async {
namespace {

using namespace std::chrono_literals;

TEST(ThreadWake, ASignalIsKeptUntilClearedAndWakesAWaitingThread) {
  ThreadWake wake;
  ASSERT_GE(wake.fd(), 0);
  EXPECT_FALSE(wake.wait_for(0ms));
  wake.signal();
  wake.signal();
  EXPECT_TRUE(wake.wait_for(0ms)) << "a signal given before the wait";
  EXPECT_TRUE(wake.wait_for(0ms)) << "waiting does not take the signal";
  wake.clear();
  EXPECT_FALSE(wake.wait_for(0ms)) << "one clear forgets every signal";

  bool woken = false;
  std::thread waiter([&] { woken = wake.wait_for(std::chrono::hours(1)); });
  wake.signal();
  waiter.join();
  EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace varno::async
