#pragma once
// The core library's call-layer exports: the only way the UI half reaches the core. The UI binds them by name
// at run time; none of them lets a fault unwind into the caller.
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A sync call's reply: one reply message of exactly `length` bytes, owned by the caller until it hands it back
// with bridge_free_sync_reply.
typedef struct BridgeReply {
  uint8_t* address;
  int32_t length;
} BridgeReply;

// Delivers a port call's reply to the UI. The bytes belong to the core and stay valid only during the call.
// Answers false when the port is closed or unknown; the core then drops the reply.
typedef bool (*BridgePostFunction)(int64_t port, const uint8_t* data, int32_t length);

__attribute__((visibility("default"))) int32_t bridge_content_hash(void);

// Runs a sync function on the calling thread. The core takes over the argument buffer (made by
// bridge_buffer_new, `length` of its `capacity` bytes written) and frees it.
__attribute__((visibility("default"))) BridgeReply bridge_dispatch_sync(int32_t function_id, uint8_t* arguments,
                                                                        int32_t capacity, int32_t length);
// Starts a normal or async function and returns; exactly one reply is posted to `port` later.
__attribute__((visibility("default"))) void bridge_dispatch_primary(int32_t function_id, int64_t port,
                                                                    uint8_t* arguments, int32_t capacity,
                                                                    int32_t length);

// Argument buffers in the core's memory, zero-filled.
__attribute__((visibility("default"))) uint8_t* bridge_buffer_new(int32_t length);
__attribute__((visibility("default"))) uint8_t* bridge_buffer_resize(uint8_t* buffer, int32_t old_length,
                                                                     int32_t new_length);
// Frees an argument buffer that was never dispatched.
__attribute__((visibility("default"))) void bridge_buffer_free(uint8_t* buffer, int32_t length);
__attribute__((visibility("default"))) void bridge_free_sync_reply(uint8_t* address, int32_t length);

__attribute__((visibility("default"))) void bridge_register_post_function(BridgePostFunction post);

// Counts one more user of the core and answers the callback that user calls once at exit; when the last user
// has called it, the core's worker pool and asynchronous runtime stop. Port calls made after that are answered
// with a fault.
typedef void (*BridgeShutdownCallback)(void* unused);
__attribute__((visibility("default"))) BridgeShutdownCallback bridge_shutdown_callback(void);

// Per handle type (the names of api.table's handle lines), generated with the dispatch:
//   void bridge_handle_increment_<Type>(uint64_t id);  one reference more
//   void bridge_handle_decrement_<Type>(uint64_t id);  one reference less; the last one ends the object
// An id that the type's table does not hold ends the process.

#ifdef __cplusplus
}
#endif
