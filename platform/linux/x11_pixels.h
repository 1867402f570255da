#pragma once
// The 32-bit pixels of the X server's screen images, copied into the BGRA pictures of the capture. The server
// says in its set-up in which byte order it writes pixels, and its visual which bits hold each colour.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace varno::platform {

// Where the bytes of one pixel lie in the server's image.
enum class X11PixelLayout : std::uint8_t {
  blue_first,  // B, G, R, unused: the server writes 8-bit colours least significant byte first
  blue_last,   // unused, R, G, B: most significant byte first
};

// The layout of a server's 32-bit pixels, from its image byte order (0 least significant byte first, 1 most
// significant first) and its visual's colour masks; nothing for masks other than 8 bits each of red, green and
// blue from the top.
[[nodiscard]] std::optional<X11PixelLayout> x11_pixel_layout(std::uint8_t image_byte_order, std::uint32_t red_mask,
                                                            std::uint32_t green_mask, std::uint32_t blue_mask);

// Copies the pixels as B, G, R, A with an opaque A: the server leaves the fourth byte undefined.
void copy_x11_pixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels, X11PixelLayout layout);

}  // namespace varno::platform
