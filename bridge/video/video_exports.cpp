#include "video/video_exports.h"

#include "video/picture_store.h"

// Each body runs as a noexcept function: a failure inside (an exception of the standard library) ends the
// process instead of unwinding into the main program.

extern "C" void varno_video_set_listener(void (*listener)(void* context), void* context) {
  [&]() noexcept { varno::video::pictures().set_listener(listener, context); }();
}

extern "C" bool varno_video_size(uint32_t* width_out, uint32_t* height_out) {
  return [&]() noexcept {
    std::uint32_t width = 0, height = 0;
    if (!varno::video::pictures().size(width, height)) return false;
    *width_out = width;
    *height_out = height;
    return true;
  }();
}

extern "C" bool varno_video_copy(uint8_t* destination, size_t length) {
  return [&]() noexcept { return varno::video::pictures().copy(destination, length); }();
}
