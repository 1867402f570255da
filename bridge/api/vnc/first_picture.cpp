#include "api/vnc/first_picture.h"

#include <algorithm>
#include <bit>

namespace varno::vnc {

FirstPicture::FirstPicture(std::uint16_t width, std::uint16_t height, std::chrono::steady_clock::time_point started)
    : covered_bits_((std::size_t{width} + 63) / 64 * height, 0),
      started_(started),
      width_(width),
      height_(height),
      words_per_row_((std::size_t{width} + 63) / 64) {}

void FirstPicture::cover(const Rect& rect) {
  const std::uint32_t x0 = rect.x, y0 = rect.y;
  const std::uint32_t x1 = std::min<std::uint32_t>(x0 + rect.width, width_);
  const std::uint32_t y1 = std::min<std::uint32_t>(y0 + rect.height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  for (std::uint32_t y = y0; y < y1; ++y) {
    std::uint64_t* row = covered_bits_.data() + y * words_per_row_;
    for (std::uint32_t word = x0 / 64; word <= (x1 - 1) / 64; ++word) {
      const std::uint32_t from = std::max(x0, word * 64) - word * 64;
      const std::uint32_t to = std::min(x1, word * 64 + 64) - word * 64;  // exclusive, 1..64
      const std::uint64_t mask = (to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1) &
                                 ~((std::uint64_t{1} << from) - 1);
      covered_ += static_cast<std::uint64_t>(std::popcount(mask & ~row[word]));
      row[word] |= mask;
    }
  }
}

}  // namespace varno::vnc
