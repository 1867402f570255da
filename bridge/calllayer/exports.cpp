// The call layer's exports. Each body is noexcept: whatever a call does wrong is answered in its reply, and a
// fault that would still leave an export ends the process instead of unwinding into the UI.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "api_types.h"
#include "bridge_exports.h"
#include "calllayer/call_handler.h"
#include "calllayer/dispatch.h"
#include "calllayer/fault.h"
#include "varno/platform/broken_pipes.h"

using namespace varno::calllayer;

namespace {

// Whatever program loads the core, a helper, X server or peer that goes away while the core writes to it must
// not end that program with SIGPIPE.
[[gnu::constructor]] void ignore_broken_pipes_on_load() { varno::platform::ignore_broken_pipes(); }

BridgeReply hand_over(const varno::wire::Bytes& reply) noexcept {
  if (reply.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    die("a sync reply is too large");
  auto* address = static_cast<std::uint8_t*>(std::malloc(reply.size()));
  if (address == nullptr) die("out of memory for a sync reply");
  std::memcpy(address, reply.data(), reply.size());
  return {address, static_cast<std::int32_t>(reply.size())};
}

}  // namespace

extern "C" {

int32_t bridge_content_hash(void) { return varno::api::content_hash; }

BridgeReply bridge_dispatch_sync(int32_t function_id, uint8_t* arguments, int32_t capacity, int32_t length) {
  return [&]() noexcept {
    return hand_over(dispatch_sync(function_id, ArgumentMessage(arguments, capacity, length)));
  }();
}

void bridge_dispatch_primary(int32_t function_id, int64_t port, uint8_t* arguments, int32_t capacity,
                             int32_t length) {
  [&]() noexcept { dispatch_primary(function_id, port, ArgumentMessage(arguments, capacity, length)); }();
}

uint8_t* bridge_buffer_new(int32_t length) {
  return [&]() noexcept { return new_buffer(length); }();
}

uint8_t* bridge_buffer_resize(uint8_t* buffer, int32_t old_length, int32_t new_length) {
  return [&]() noexcept { return resize_buffer(buffer, old_length, new_length); }();
}

void bridge_buffer_free(uint8_t* buffer, int32_t length) { free_buffer(buffer, length); }

void bridge_free_sync_reply(uint8_t* address, int32_t length) {
  if (length > 0) std::free(address);
}

void bridge_register_post_function(BridgePostFunction post) { set_post_function(post); }

BridgeShutdownCallback bridge_shutdown_callback(void) { return add_shutdown_user(); }

}  // extern "C"
