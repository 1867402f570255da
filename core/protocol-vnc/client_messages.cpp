#include "protocol-vnc/client_messages.h"

namespace varno::vnc {

Bytes set_pixel_format_message() {
  Bytes out{0, 0, 0, 0, 32, 24, 0, 1};
  for (int i = 0; i < 3; ++i) append_be<std::uint16_t>(out, 255);
  out.insert(out.end(), {0, 8, 16, 0, 0, 0});
  return out;
}

Bytes set_encodings_message() {
  Bytes out{2, 0};
  append_be<std::uint16_t>(out, 5);
  for (std::int32_t encoding : {16, 1, 0, -239, -223}) append_be<std::uint32_t>(out, static_cast<std::uint32_t>(encoding));
  return out;
}

void append_update_request(Bytes& out, bool incremental, std::uint16_t width, std::uint16_t height) {
  out.insert(out.end(), {3, static_cast<std::uint8_t>(incremental ? 1 : 0), 0, 0, 0, 0});
  append_be(out, width);
  append_be(out, height);
}

void append_pointer(Bytes& out, std::uint8_t buttons, std::uint16_t x, std::uint16_t y) {
  out.insert(out.end(), {5, buttons});
  append_be(out, x);
  append_be(out, y);
}

void append_key(Bytes& out, std::uint32_t keysym, bool down) {
  out.insert(out.end(), {4, static_cast<std::uint8_t>(down ? 1 : 0), 0, 0});
  append_be(out, keysym);
}

void append_cut_text(Bytes& out, ByteView text) {
  out.insert(out.end(), {6, 0, 0, 0});
  append_be(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace varno::vnc
