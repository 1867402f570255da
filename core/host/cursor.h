#pragma once
// Drawing the pointer into captured pictures.
#include <cstdint>
#include <span>

#include "media/picture.h"
#include "varno/platform/desktop_duplication.h"

namespace varno::host {

// Draws shape into a BGRA picture with its top-left pixel at (x, y), clipped to the picture; A is never changed.
// Pixels whose bytes would lie outside the shape's buffer are skipped.
void draw_cursor(media::Picture& picture, const platform::PointerShape& shape, std::int32_t x, std::int32_t y);

// Makes out a copy of the duplicator's picture (reusing out's storage) with the pointer drawn in when it is
// known and visible.
void copy_picture(const platform::Duplicator& duplicator, media::Picture& out);

// The same for the given rows of a picture of the duplicator's size, the others left as they are: out must already
// be a copy whose other rows hold the duplicator's picture, and the rows must hold the pointer's (pointer_rows).
void copy_picture_rows(const platform::Duplicator& duplicator, media::Picture& out,
                       std::span<const media::Rows> rows);

// The rows of the duplicator's picture that the pointer covers when drawn in; none when it is hidden or unknown.
[[nodiscard]] media::Rows pointer_rows(const platform::Duplicator& duplicator);

}  // namespace varno::host
