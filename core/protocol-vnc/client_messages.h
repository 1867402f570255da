#pragma once
// The client's RFB messages, appended to an output buffer.
#include <cstdint>

#include "wire/bytes.h"

namespace varno::vnc {

// 32 bits a pixel, depth 24, little-endian true colour with red at bit 0: a pixel arrives as red, green, blue,
// unused.
[[nodiscard]] wire::Bytes set_pixel_format_message();
// ZRLE, CopyRect, Raw, then the Cursor and DesktopSize pseudo-encodings.
[[nodiscard]] wire::Bytes set_encodings_message();

void append_update_request(wire::Bytes& out, bool incremental, std::uint16_t width, std::uint16_t height);
void append_pointer(wire::Bytes& out, std::uint8_t buttons, std::uint16_t x, std::uint16_t y);
void append_key(wire::Bytes& out, std::uint32_t keysym, bool down);
void append_cut_text(wire::Bytes& out, wire::ByteView text);

}  // namespace varno::vnc
