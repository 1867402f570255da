#pragma once
// The UI's entry to the core: loads libvarno_bridge.so, checks that both halves come from the same API table,
// registers the post function and runs the core's start-up (init_app). Process-wide and set up once: the
// core posts port replies through a plain C function, which finds its way back only through this object.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "calllayer/core_exports.h"
#include "wire/bytes.h"

namespace varno::app {

// Runs a port call's completion on the UI's event loop. Called from the core's threads, so it must be safe to
// call from any thread; the main program binds it to its loop, tests to a loop of their own.
using PostHook = std::function<void(std::move_only_function<void()>)>;

struct CoreLibOptions {
  // Empty: libvarno_bridge.so beside the program, or else the one in the build folder.
  std::filesystem::path library;
  PostHook post;
  // The signalling server's address (a setting), which the start functions send with every start.
  std::string signalling_url;
};

class CoreLib {
 public:
  using InitDone = std::move_only_function<void(std::expected<void, std::string>)>;

  static CoreLib& get();

  // Loads and checks the core, then calls init_app; `done` runs on the post hook's loop when init_app has
  // answered, or at once when the core cannot be used. A second init fails and leaves the first in place.
  void init(CoreLibOptions options, InitDone done);

  // The core's exports once init has checked them; null before.
  [[nodiscard]] const CoreExports* exports() const noexcept;
  // The signalling server's address given at init; empty before.
  [[nodiscard]] std::string signalling_url() const;
  // The count exports of a handle type, looked up on first use.
  [[nodiscard]] const HandleTypeFunctions& handle_functions(const char* type_name);

  // Opens a one-shot reply port; the reply reaches `completion` on the post hook's loop.
  [[nodiscard]] std::int64_t open_port(std::move_only_function<void(wire::Bytes)> completion);

  // Tells the core that the UI is done, once, so that its threads stop before the process tears down. Runs at
  // exit by itself; the main program may call it earlier.
  void shut_down();

  struct State;

 private:
  CoreLib() = default;
};

// Sync and port calls by id with the argument message already encoded; the reply message comes back whole.
[[nodiscard]] std::expected<wire::Bytes, std::string> call_sync_raw(std::int32_t id, wire::ByteView arguments);
void call_port_raw(std::int32_t id, wire::ByteView arguments, std::move_only_function<void(wire::Bytes)> completion);

}  // namespace varno::app
