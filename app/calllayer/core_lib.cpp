#include "calllayer/core_lib.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "api_types.h"
#include "calllayer/argument_buffer.h"
#include "calllayer/call_errors.h"
#include "calllayer/reply_reader.h"

namespace varno::app {

namespace {

constexpr const char* library_name = "libvarno_bridge.so";

std::filesystem::path default_library() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = program.parent_path() / library_name;
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return VARNO_BRIDGE_BUILD_PATH;
}

// The one-shot reply ports of the calls in flight.
struct Ports {
  std::mutex lock;
  std::map<std::int64_t, std::move_only_function<void(wire::Bytes)>> waiting;
  std::int64_t next = 1;
};

}  // namespace

struct CoreLib::State {
  std::filesystem::path library;
  CoreExports exports{};
  PostHook post;
  std::string signalling_url;
  BridgeShutdownCallback shutdown = nullptr;
  std::once_flag shut_down;
  std::mutex handle_lock;
  std::map<std::string, HandleTypeFunctions, std::less<>> handle_types;
  void* handle = nullptr;
};

namespace {

std::mutex init_lock;
bool init_started = false;
std::atomic<CoreLib::State*> ready{nullptr};
Ports ports;

bool post_to_port(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
  std::move_only_function<void(wire::Bytes)> completion;
  {
    std::lock_guard guard(ports.lock);
    auto it = ports.waiting.find(port);
    if (it == ports.waiting.end()) return false;
    completion = std::move(it->second);
    ports.waiting.erase(it);
  }
  CoreLib::State* state = ready.load();
  if (state == nullptr || length < 0) return false;
  state->post([completion = std::move(completion), reply = wire::Bytes(data, data + length)]() mutable {
    completion(std::move(reply));
  });
  return true;
}

template <class F>
bool bind(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(::dlsym(handle, name));
  return slot != nullptr;
}

std::expected<std::unique_ptr<CoreLib::State>, std::string> load(const CoreLibOptions& options) {
  auto state = std::make_unique<CoreLib::State>();
  state->library = options.library.empty() ? default_library() : options.library;
  state->post = options.post;
  state->signalling_url = options.signalling_url;
  if (!state->post) return std::unexpected("CoreLib::init needs a post hook");
  state->handle = ::dlopen(state->library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (state->handle == nullptr)
    return std::unexpected("cannot load the core library " + state->library.string() + ": " + ::dlerror());
  CoreExports& e = state->exports;
  const std::pair<const char*, bool> bound[] = {
      {"bridge_content_hash", bind(state->handle, "bridge_content_hash", e.content_hash)},
      {"bridge_dispatch_sync", bind(state->handle, "bridge_dispatch_sync", e.dispatch_sync)},
      {"bridge_dispatch_primary", bind(state->handle, "bridge_dispatch_primary", e.dispatch_primary)},
      {"bridge_buffer_new", bind(state->handle, "bridge_buffer_new", e.buffer_new)},
      {"bridge_buffer_resize", bind(state->handle, "bridge_buffer_resize", e.buffer_resize)},
      {"bridge_buffer_free", bind(state->handle, "bridge_buffer_free", e.buffer_free)},
      {"bridge_free_sync_reply", bind(state->handle, "bridge_free_sync_reply", e.free_sync_reply)},
      {"bridge_register_post_function",
       bind(state->handle, "bridge_register_post_function", e.register_post_function)},
      {"bridge_shutdown_callback", bind(state->handle, "bridge_shutdown_callback", e.shutdown_callback)},
  };
  for (const auto& [name, found] : bound)
    if (!found)
      return std::unexpected("the core library " + state->library.string() + " has no " + name +
                             ": it was not loaded from a sound build");
  const std::int32_t theirs = e.content_hash();
  if (theirs != api::content_hash)
    return std::unexpected("the call layer's halves are out of step: the UI has content hash " +
                           std::to_string(api::content_hash) + ", the core library " + state->library.string() +
                           " has " + std::to_string(theirs) + "; build them together");
  return state;
}

}  // namespace

CoreLib& CoreLib::get() {
  static CoreLib lib;
  return lib;
}

void CoreLib::init(CoreLibOptions options, InitDone done) {
  {
    std::lock_guard guard(init_lock);
    if (init_started) return done(std::unexpected("the call layer is initialised already; initialise it once"));
    init_started = true;
  }
  auto loaded = load(options);
  if (!loaded) {
    std::lock_guard guard(init_lock);
    init_started = false;
    return done(std::unexpected(std::move(loaded.error())));
  }
  State* state = loaded->release();  // lives as long as the process
  state->exports.register_post_function(post_to_port);
  state->shutdown = state->exports.shutdown_callback();
  ready.store(state);
  // The core's threads stop at exit, before the process's own objects go.
  std::atexit([] { CoreLib::get().shut_down(); });

  const std::int32_t init_app = 102;
  call_port_raw(init_app, {}, [done = std::move(done)](wire::Bytes reply) mutable {
    if (reply.size() == 1 && reply[0] == 0) return done({});
    std::string why = "an unreadable reply";
    if (!reply.empty() && reply[0] == 3) {
      try {
        why = ReplyReader(wire::ByteView(reply).subspan(1)).text();
      } catch (const ReplyError&) {
      }
    }
    done(std::unexpected("the core's start-up failed: " + why));
  });
}

const CoreExports* CoreLib::exports() const noexcept {
  State* state = ready.load();
  return state == nullptr ? nullptr : &state->exports;
}

std::string CoreLib::signalling_url() const {
  State* state = ready.load();
  return state == nullptr ? std::string() : state->signalling_url;
}

const HandleTypeFunctions& CoreLib::handle_functions(const char* type_name) {
  State* state = ready.load();
  if (state == nullptr) throw ReplyError("the call layer is not initialised");
  std::lock_guard guard(state->handle_lock);
  if (auto it = state->handle_types.find(type_name); it != state->handle_types.end()) return it->second;
  HandleTypeFunctions functions{type_name, nullptr, nullptr};
  const std::string suffix = type_name;
  if (!bind(state->handle, ("bridge_handle_increment_" + suffix).c_str(), functions.increment) ||
      !bind(state->handle, ("bridge_handle_decrement_" + suffix).c_str(), functions.decrement))
    throw ReplyError("the core library " + state->library.string() + " has no count exports for " + suffix);
  return state->handle_types.emplace(suffix, functions).first->second;
}

std::int64_t CoreLib::open_port(std::move_only_function<void(wire::Bytes)> completion) {
  std::lock_guard guard(ports.lock);
  const std::int64_t port = ports.next++;
  ports.waiting.emplace(port, std::move(completion));
  return port;
}

void CoreLib::shut_down() {
  State* state = ready.load();
  if (state == nullptr) return;
  std::call_once(state->shut_down, [state] { state->shutdown(nullptr); });
}

std::expected<wire::Bytes, std::string> call_sync_raw(std::int32_t id, wire::ByteView arguments) {
  const CoreExports* core = CoreLib::get().exports();
  if (core == nullptr) return std::unexpected("the call layer is not initialised");
  ArgumentBuffer out(*core);
  for (std::uint8_t b : arguments) out.u8(b);
  const auto given = out.hand_over();
  const BridgeReply reply = core->dispatch_sync(id, given.address, given.capacity, given.length);
  wire::Bytes copy(reply.address, reply.address + reply.length);
  core->free_sync_reply(reply.address, reply.length);
  return copy;
}

void call_port_raw(std::int32_t id, wire::ByteView arguments, std::move_only_function<void(wire::Bytes)> completion) {
  const CoreExports* core = CoreLib::get().exports();
  if (core == nullptr) throw CallSetupError("the call layer is not initialised");
  ArgumentBuffer out(*core);
  for (std::uint8_t b : arguments) out.u8(b);
  const auto given = out.hand_over();
  const std::int64_t port = CoreLib::get().open_port(std::move(completion));
  core->dispatch_primary(id, port, given.address, given.capacity, given.length);
}

}  // namespace varno::app
