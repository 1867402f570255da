#pragma once
// Drawing the pointer into captured pictures.
#include <cstdint>

#include "media/picture.h"
#include "varno/platform/desktop_duplication.h"

namespace varno::host {

// Draws shape into a BGRA picture with its top-left pixel at (x, y), clipped to the picture; A is never changed.
// Pixels whose bytes would lie outside the shape's buffer are skipped.
void draw_cursor(media::Picture& picture, const platform::PointerShape& shape, std::int32_t x, std::int32_t y);

// Makes out a copy of the duplicator's picture (reusing out's storage) with the pointer drawn in when it is
// known and visible.
void copy_picture(const platform::Duplicator& duplicator, media::Picture& out);

}  // namespace varno::host
