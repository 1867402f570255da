#include "protocol-vnc/framebuffer.h"

#include <cstring>

namespace varno::vnc {

Framebuffer::Framebuffer(std::uint16_t width, std::uint16_t height)
    : pixels_(std::size_t{width} * height * 4, 0), width_(width), height_(height) {}

VncResult<void> Framebuffer::copy_rect(const Rect& destination, std::uint16_t source_x, std::uint16_t source_y) {
  const Rect source{source_x, source_y, destination.width, destination.height};
  if (!contains(destination) || !contains(source)) return protocol_fail("rectangle outside the screen");
  const std::size_t row_bytes = std::size_t{destination.width} * 4;
  if (row_bytes == 0 || destination.height == 0) return {};
  // Rows go bottom first when the source lies above, so that no row is overwritten before it is read.
  const bool bottom_first = source_y < destination.y;
  for (std::uint32_t i = 0; i < destination.height; ++i) {
    const std::uint32_t row = bottom_first ? destination.height - 1 - i : i;
    std::memmove(at(destination.x, destination.y + row), at(source_x, source_y + row), row_bytes);
  }
  return {};
}

}  // namespace varno::vnc
