#pragma once
// The client's RFB messages, appended to an output buffer.
#include <cstdint>

#include "wire/bytes.h"

namespace varno::vnc {

// 32 bits a pixel, depth 24, little-endian true colour with red at bit 0: a pixel arrives as red, green, blue,
// unused.
[[nodiscard]] Bytes set_pixel_format_message();
// ZRLE, CopyRect, Raw, then the Cursor and DesktopSize pseudo-encodings.
[[nodiscard]] Bytes set_encodings_message();

void append_update_request(Bytes& out, bool incremental, std::uint16_t width, std::uint16_t height);
void append_pointer(Bytes& out, std::uint8_t buttons, std::uint16_t x, std::uint16_t y);
void append_key(Bytes& out, std::uint32_t keysym, bool down);
void append_cut_text(Bytes& out, ByteView text);

}  // namespace varno::vnc
