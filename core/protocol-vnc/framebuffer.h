#pragma once
// The remote screen as the client holds it: RGBA pixels, rows top to bottom without padding. Pixels that the
// server drew have alpha 255; pixels it never drew stay black with alpha 0.
#include <cstdint>

#include "protocol-vnc/vnc_error.h"
#include "wire/bytes.h"

namespace varno::vnc {

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  bool operator==(const Rect&) const = default;
};

class Framebuffer {
 public:
  // Zero-filled: black and fully transparent.
  Framebuffer(std::uint16_t width, std::uint16_t height);

  [[nodiscard]] std::uint16_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint16_t height() const noexcept { return height_; }
  [[nodiscard]] const wire::Bytes& pixels() const noexcept { return pixels_; }

  // Whether the rectangle lies wholly inside; its edges are summed without 16-bit overflow.
  [[nodiscard]] bool contains(const Rect& r) const noexcept {
    return std::uint32_t{r.x} + r.width <= width_ && std::uint32_t{r.y} + r.height <= height_;
  }

  // The first byte of the pixel at (x, y); the caller has checked that it is inside.
  [[nodiscard]] std::uint8_t* at(std::uint32_t x, std::uint32_t y) noexcept {
    return pixels_.data() + (std::size_t{y} * width_ + x) * 4;
  }
  [[nodiscard]] std::size_t stride() const noexcept { return std::size_t{width_} * 4; }

  // Copies the rectangle of the destination's size from (source_x, source_y) to the destination; overlapping
  // areas come out as if copied through a separate buffer.
  [[nodiscard]] VncResult<void> copy_rect(const Rect& destination, std::uint16_t source_x, std::uint16_t source_y);

 private:
  wire::Bytes pixels_;
  std::uint16_t width_;
  std::uint16_t height_;
};

}  // namespace varno::vnc
