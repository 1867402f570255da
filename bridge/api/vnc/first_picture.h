#pragma once
// Tracks which pixels a session's first picture has had drawn, so that the picture is shown only once the
// server has covered the whole screen (or a time limit passes). One bit a pixel, 64-bit words per row.
#include <chrono>
#include <cstdint>
#include <vector>

#include "protocol-vnc/framebuffer.h"

namespace varno::vnc {

class FirstPicture {
 public:
  FirstPicture(std::uint16_t width, std::uint16_t height, std::chrono::steady_clock::time_point started);

  // Marks the rectangle's pixels, clipped to the tracked size; pixels drawn before are not counted again.
  void cover(const Rect& rect);

  [[nodiscard]] bool complete() const noexcept { return covered_ >= area(); }
  // Covered pixels in whole percent, rounded down; 100 for an empty screen.
  [[nodiscard]] std::uint64_t percent() const noexcept { return area() == 0 ? 100 : covered_ * 100 / area(); }
  [[nodiscard]] std::uint64_t covered() const noexcept { return covered_; }
  [[nodiscard]] std::uint16_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint16_t height() const noexcept { return height_; }
  [[nodiscard]] std::chrono::steady_clock::time_point started() const noexcept { return started_; }

  std::uint32_t updates = 0;  // updates finished while tracking

 private:
  [[nodiscard]] std::uint64_t area() const noexcept { return std::uint64_t{width_} * height_; }

  std::vector<std::uint64_t> covered_bits_;
  std::chrono::steady_clock::time_point started_;
  std::uint16_t width_;
  std::uint16_t height_;
  std::size_t words_per_row_;
  std::uint64_t covered_ = 0;
};

}  // namespace varno::vnc
