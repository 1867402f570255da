// The three modes at the exports, with a post function of the test's own: every reply reaches its port
// exactly once, from several calling threads at once; a reply to a closed port is dropped and the process
// goes on; a fault ends only its own call. Also run under the thread sanitizer.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "bridge_exports.h"
#include "calllayer_test_support.h"

// The leak check at exit walks the thread-local storage of loaded libraries as the sanitizer recorded it through
// __tls_get_addr; after this program's many short threads that record now and then holds a stale range, and the
// check crashes on it instead of reporting (about one exit in four). Without the record the check still runs: it
// only no longer looks inside loaded libraries' thread-local storage, where these cases keep nothing.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace varno::test {
namespace {

constexpr std::int64_t closed_port = 666;

// What the core posted, port by port.
struct Posted {
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::int64_t, std::vector<wire::Bytes>> replies;
};
Posted posted;

bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
  if (port == closed_port) return false;
  {
    std::lock_guard guard(posted.lock);
    posted.replies[port].emplace_back(data, data + length);
  }
  posted.changed.notify_all();
  return true;
}

class CallLayerModes : public ::testing::Test {
 protected:
  CallLayerModes() : library_(::dlopen(test_core, RTLD_NOW | RTLD_LOCAL)) {
    export_(register_post_function, "bridge_register_post_function");
    export_(dispatch_sync, "bridge_dispatch_sync");
    export_(dispatch_primary, "bridge_dispatch_primary");
    export_(buffer_new, "bridge_buffer_new");
    export_(free_sync_reply, "bridge_free_sync_reply");
    export_(shutdown_callback, "bridge_shutdown_callback");
    register_post_function(post);
  }
  // The core's threads stop before the process ends, as the UI's half has them do at exit.
  ~CallLayerModes() override { shutdown_callback()(nullptr); }

  template <class F>
  void export_(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(library_, name));
    ASSERT_NE(f, nullptr) << name;
  }

  // A buffer in the core's memory holding the message.
  std::pair<std::uint8_t*, std::int32_t> buffer(const Message& message) {
    const auto n = static_cast<std::int32_t>(message.bytes().size());
    std::uint8_t* b = buffer_new(n);
    std::copy(message.bytes().begin(), message.bytes().end(), b);
    return {b, n};
  }

  wire::Bytes sync(std::int32_t id, const Message& message) {
    auto [b, n] = buffer(message);
    const BridgeReply reply = dispatch_sync(id, b, n, n);
    wire::Bytes copy(reply.address, reply.address + reply.length);
    free_sync_reply(reply.address, reply.length);
    return copy;
  }

  void primary(std::int32_t id, std::int64_t port, const Message& message) {
    auto [b, n] = buffer(message);
    dispatch_primary(id, port, b, n, n);
  }

  // Waits until the port holds a reply and answers the first.
  wire::Bytes reply_of(std::int64_t port) {
    std::unique_lock guard(posted.lock);
    EXPECT_TRUE(posted.changed.wait_for(guard, std::chrono::minutes(1), [&] { return posted.replies.contains(port); }));
    return posted.replies.contains(port) ? posted.replies[port].front() : wire::Bytes{};
  }

  void* library_;
  decltype(&bridge_register_post_function) register_post_function = nullptr;
  decltype(&bridge_dispatch_sync) dispatch_sync = nullptr;
  decltype(&bridge_dispatch_primary) dispatch_primary = nullptr;
  decltype(&bridge_buffer_new) buffer_new = nullptr;
  decltype(&bridge_free_sync_reply) free_sync_reply = nullptr;
  decltype(&bridge_shutdown_callback) shutdown_callback = nullptr;
  TestCore core;
};

TEST_F(CallLayerModes, EachReplyReachesItsPortExactlyOnce) {
  constexpr int calls_per_thread = 40;
  auto caller = [&](std::int64_t first_port) {
    for (int i = 0; i < calls_per_thread; ++i) {
      EXPECT_EQ(sync(92, Message().text("note")), wire::Bytes{0});
      primary(90, first_port + 2 * i, Message().text("secret"));  // normal
      primary(126, first_port + 2 * i + 1, Message());             // async
    }
  };
  std::thread other(caller, 1000);
  caller(2000);
  other.join();
  for (std::int64_t first : {1000, 2000})
    for (std::int64_t port = first; port < first + 2 * calls_per_thread; ++port)
      EXPECT_EQ(reply_of(port), (wire::Bytes{0, 1}));

  // Once the core has stopped its threads no reply can still come: each port got exactly one.
  shutdown_callback()(nullptr);
  std::lock_guard guard(posted.lock);
  EXPECT_EQ(posted.replies.size(), 4u * calls_per_thread);
  for (const auto& [port, replies] : posted.replies) EXPECT_EQ(replies.size(), 1u) << port;
  EXPECT_EQ(core.calls("ask_note"), 2 * calls_per_thread);
  EXPECT_EQ(core.calls("account_secret_write"), 2 * calls_per_thread);
  EXPECT_EQ(core.calls("windows_installs_from_afar"), 2 * calls_per_thread);
}

TEST_F(CallLayerModes, AReplyToAClosedPortIsDroppedAndTheProcessGoesOn) {
  primary(90, closed_port, Message().text("secret"));
  primary(126, closed_port, Message());
  primary(90, 1, Message().text("secret"));
  EXPECT_EQ(reply_of(1), (wire::Bytes{0, 1}));
  // The dropped calls ran all the same.
  while (core.calls("account_secret_write") < 2 || core.calls("windows_installs_from_afar") < 1)
    std::this_thread::yield();
  std::lock_guard guard(posted.lock);
  EXPECT_FALSE(posted.replies.contains(closed_port));
}

TEST_F(CallLayerModes, AFaultEndsOnlyItsOwnCall) {
  EXPECT_EQ(fault_text(sync(92, Message().text("fault"))), "asked to fault");
  EXPECT_EQ(sync(92, Message().text("fine")), wire::Bytes{0});
  primary(90, 1, Message().text("fault"));
  primary(90, 2, Message().text("fine"));
  EXPECT_EQ(fault_text(reply_of(1)), "asked to fault");  // no backtraces: init_app has not run here
  EXPECT_EQ(reply_of(2), (wire::Bytes{0, 1}));
  // A bad message of a port call is answered at once, from the calling thread.
  primary(90, 3, Message().i32(-1));
  std::lock_guard guard(posted.lock);
  ASSERT_TRUE(posted.replies.contains(3));
  EXPECT_EQ(fault_text(posted.replies[3].front()), "negative count -1");
}

TEST_F(CallLayerModes, PortCallsAfterShutdownAreRefused) {
  shutdown_callback()(nullptr);
  primary(90, 1, Message().text("secret"));
  EXPECT_EQ(fault_text(reply_of(1)), "the call layer has shut down");
  EXPECT_EQ(sync(92, Message().text("still")), wire::Bytes{0});
}

using CallLayerModesDeathTest = CallLayerModes;

TEST_F(CallLayerModesDeathTest, AnIdOfTheOtherModeEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(primary(92, 1, Message().text("note")), "bridge_dispatch_primary has no function 92");
  EXPECT_DEATH((void)sync(90, Message().text("secret")), "bridge_dispatch_sync has no function 90");
}

}  // namespace
}  // namespace varno::test
