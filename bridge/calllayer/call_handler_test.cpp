// Shutting the core's call handler down while a normal job waits on the user: the job's wait enders end the wait,
// so that shutting down, which waits for the running jobs, ends. The handler shuts down once per process.
#include "calllayer/call_handler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace varno::calllayer {
namespace {

TEST(CallHandlerShutDown, AJobWaitingOnTheUserIsToldToStopBeforeItIsWaitedFor) {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;
  std::promise<void> waiting;
  std::promise<bool> job_saw;
  ASSERT_TRUE(CallHandler::get().queue([&] {
    // As a password dialog does, this waits until someone ends it.
    const ShutDownWaitEnder ender([&] {
      std::lock_guard guard(lock);
      ended = true;
      changed.notify_all();
    });
    waiting.set_value();
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return ended; });
    job_saw.set_value(ended);
  }));
  waiting.get_future().wait();
  CallHandler::get().shut_down();
  EXPECT_TRUE(job_saw.get_future().get());

  // Once shut down, an ender ends its wait at once.
  bool at_once = false;
  const ShutDownWaitEnder late([&] { at_once = true; });
  EXPECT_TRUE(at_once);
}

}  // namespace
}  // namespace varno::calllayer
