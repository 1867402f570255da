#pragma once
// The X server's cursor image (XFixes: premultiplied ARGB, one 32-bit value a pixel) as a pointer shape.
#include <cstdint>
#include <optional>
#include <span>

#include "varno/platform/desktop_duplication.h"

namespace varno::platform {

inline constexpr std::uint32_t max_cursor_side = 1024;

// A colour shape with straight (not premultiplied) B, G, R, A bytes, or none when the image is empty, larger than
// max_cursor_side a side, or shorter than width × height values.
[[nodiscard]] std::optional<PointerShape> pointer_from_argb(std::uint32_t width, std::uint32_t height,
                                                            std::span<const std::uint32_t> argb);

}  // namespace varno::platform
