#include "protocol-vnc/client_messages.h"

namespace varno::vnc {

wire::Bytes set_pixel_format_message() {
  wire::Bytes out{0, 0, 0, 0, 32, 24, 0, 1};
  for (int i = 0; i < 3; ++i) wire::append_be<std::uint16_t>(out, 255);
  out.insert(out.end(), {0, 8, 16, 0, 0, 0});
  return out;
}

wire::Bytes set_encodings_message() {
  wire::Bytes out{2, 0};
  wire::append_be<std::uint16_t>(out, 5);
  for (std::int32_t encoding : {16, 1, 0, -239, -223})
    wire::append_be<std::uint32_t>(out, static_cast<std::uint32_t>(encoding));
  return out;
}

void append_update_request(wire::Bytes& out, bool incremental, std::uint16_t width, std::uint16_t height) {
  out.insert(out.end(), {3, static_cast<std::uint8_t>(incremental ? 1 : 0), 0, 0, 0, 0});
  wire::append_be(out, width);
  wire::append_be(out, height);
}

void append_pointer(wire::Bytes& out, std::uint8_t buttons, std::uint16_t x, std::uint16_t y) {
  out.insert(out.end(), {5, buttons});
  wire::append_be(out, x);
  wire::append_be(out, y);
}

void append_key(wire::Bytes& out, std::uint32_t keysym, bool down) {
  out.insert(out.end(), {4, static_cast<std::uint8_t>(down ? 1 : 0), 0, 0});
  wire::append_be(out, keysym);
}

void append_cut_text(wire::Bytes& out, wire::ByteView text) {
  out.insert(out.end(), {6, 0, 0, 0});
  wire::append_be(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace varno::vnc
