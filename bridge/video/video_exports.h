#pragma once
// The three plain exports through which the main program takes the viewer's picture. It binds them by name at
// run time; they may be called from any thread and never unwind into the caller.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the listener and its context; a null listener turns the notification off. The listener is called with
// the context after every stored picture, on the thread that stored it; it may call varno_video_size and
// varno_video_copy but not this function.
__attribute__((visibility("default"))) void varno_video_set_listener(void (*listener)(void* context), void* context);

// Writes the shown picture's width and height and returns true; without a picture returns false and writes
// nothing.
__attribute__((visibility("default"))) bool varno_video_size(uint32_t* width_out, uint32_t* height_out);

// Copies the shown picture (RGBA, width × height × 4 bytes) to destination when length is exactly its byte
// length and returns true; otherwise copies nothing and returns false.
__attribute__((visibility("default"))) bool varno_video_copy(uint8_t* destination, size_t length);

#ifdef __cplusplus
}
#endif
