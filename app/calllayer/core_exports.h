#pragma once
// The core library's call-layer exports as the UI binds them by name.
#include <cstdint>

#include "bridge_exports.h"

namespace varno::app {

struct CoreExports {
  decltype(&bridge_content_hash) content_hash;
  decltype(&bridge_dispatch_sync) dispatch_sync;
  decltype(&bridge_dispatch_primary) dispatch_primary;
  decltype(&bridge_buffer_new) buffer_new;
  decltype(&bridge_buffer_resize) buffer_resize;
  decltype(&bridge_buffer_free) buffer_free;
  decltype(&bridge_free_sync_reply) free_sync_reply;
  decltype(&bridge_register_post_function) register_post_function;
  decltype(&bridge_shutdown_callback) shutdown_callback;
};

// The count exports of one handle type (bridge_handle_increment_<Type> and bridge_handle_decrement_<Type>).
struct HandleTypeFunctions {
  const char* type_name;
  void (*increment)(std::uint64_t id);
  void (*decrement)(std::uint64_t id);
};

}  // namespace varno::app
