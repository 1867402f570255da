// A core library built from another API table: it has every export, but not the content hash the UI expects.
#include <cstdlib>

#include "bridge_exports.h"

extern "C" {

int32_t bridge_content_hash(void) { return 12345; }
BridgeReply bridge_dispatch_sync(int32_t, uint8_t*, int32_t, int32_t) { std::abort(); }
void bridge_dispatch_primary(int32_t, int64_t, uint8_t*, int32_t, int32_t) { std::abort(); }
uint8_t* bridge_buffer_new(int32_t) { std::abort(); }
uint8_t* bridge_buffer_resize(uint8_t*, int32_t, int32_t) { std::abort(); }
void bridge_buffer_free(uint8_t*, int32_t) { std::abort(); }
void bridge_free_sync_reply(uint8_t*, int32_t) { std::abort(); }
void bridge_register_post_function(BridgePostFunction) { std::abort(); }
BridgeShutdownCallback bridge_shutdown_callback(void) { std::abort(); }

}  // extern "C"
