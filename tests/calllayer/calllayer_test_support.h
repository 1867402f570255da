#pragma once
// What the call-layer tests share: the libraries they load, a loop of their own in place of the UI's, argument
// messages built byte by byte and the test library's own exports.
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "calllayer/core_lib.h"
#include "wire/bytes.h"

namespace varno::test {

// libvarno_bridge.so as built, the call layer with the test bodies, and a core of another API table.
inline const char* const real_core = VARNO_BRIDGE_PATH;
inline const char* const test_core = VARNO_TEST_BRIDGE_PATH;
inline const char* const other_hash_core = VARNO_OTHER_HASH_PATH;

inline std::string thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Runs the replies of port calls on the test's thread, as the UI's event loop would. Each task remembers the
// thread on which the core posted it. One per process, as the UI's half it serves.
class TestLoop {
 public:
  static TestLoop& get() {
    static TestLoop loop;
    return loop;
  }

  app::PostHook hook() {
    return [this](std::move_only_function<void()> task) {
      std::lock_guard guard(lock_);
      tasks_.push_back({thread_name(), std::move(task)});
      changed_.notify_all();
    };
  }

  // Runs tasks until `done` holds; false when a minute passes first (the machine may be slow and busy).
  bool run_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      Task task;
      {
        std::unique_lock guard(lock_);
        if (!changed_.wait_until(guard, limit, [&] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      posted_on_ = task.posted_on;
      task.run();
    }
    return true;
  }

  // The thread that posted the task that runs now.
  [[nodiscard]] const std::string& posted_on() const { return posted_on_; }

 private:
  struct Task {
    std::string posted_on;
    std::move_only_function<void()> run;
  };
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  std::string posted_on_;
};

// Initialises the UI's half over `library` (once per test process).
inline void init_core(const char* library, TestLoop& loop) {
  bool finished = false;
  std::string error;
  app::CoreLib::get().init({library, loop.hook(), "wss://signal.test/v1"}, [&](std::expected<void, std::string> r) {
    finished = true;
    if (!r) error = r.error();
  });
  ASSERT_TRUE(loop.run_until([&] { return finished; }));
  ASSERT_EQ(error, "");
}

// An argument message, value by value.
class Message {
 public:
  Message& u8(std::uint8_t v) { return little(v, 1); }
  Message& u16(std::uint16_t v) { return little(v, 2); }
  Message& u32(std::uint32_t v) { return little(v, 4); }
  Message& i32(std::int32_t v) { return little(static_cast<std::uint32_t>(v), 4); }
  Message& u64(std::uint64_t v) { return little(v, 8); }
  Message& text(std::string_view v) {
    i32(static_cast<std::int32_t>(v.size()));
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    return *this;
  }
  Message& raw(std::string_view v) {
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    return *this;
  }
  [[nodiscard]] const wire::Bytes& bytes() const { return bytes_; }
  operator wire::ByteView() const { return bytes_; }

 private:
  Message& little(std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  wire::Bytes bytes_;
};

// The fault text of a reply message (action 3), or "" for any other reply.
inline std::string fault_text(const wire::Bytes& reply) {
  if (reply.size() < 5 || reply[0] != 3) return {};
  return std::string(reply.begin() + 5, reply.end());
}

// The test library's own exports.
class TestCore {
 public:
  TestCore() : library_(::dlopen(test_core, RTLD_NOW | RTLD_LOCAL)) {}

  template <class F>
  F symbol(const char* name) const {
    auto* f = reinterpret_cast<F>(::dlsym(library_, name));
    if (f == nullptr) ADD_FAILURE() << "the test core has no " << name;
    return f;
  }

  int calls(const char* body) const { return symbol<int (*)(const char*)>("calllayer_test_calls")(body); }
  std::int64_t last(const char* body) const {
    return symbol<std::int64_t (*)(const char*)>("calllayer_test_last")(body);
  }
  std::string thread(const char* body) const {
    char name[32] = {};
    symbol<void (*)(const char*, char*, int)>("calllayer_test_thread")(body, name, sizeof name);
    return name;
  }
  std::uint32_t references(const char* type, std::uint64_t id) const {
    return symbol<std::uint32_t (*)(const char*, std::uint64_t)>("calllayer_test_references")(type, id);
  }
  void set_next_id(const char* type, std::uint64_t id) const {
    symbol<void (*)(const char*, std::uint64_t)>("calllayer_test_set_next_id")(type, id);
  }
  int live_objects() const { return symbol<int (*)()>("calllayer_test_live_objects")(); }
  void end_waits() const { symbol<void (*)()>("calllayer_test_end_waits")(); }

 private:
  void* library_;
};

}  // namespace varno::test
