#include "calllayer/value_codec.h"

#include <bit>
#include <limits>

#include "wire/utf8.h"

namespace varno::calllayer {

void Writer::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

void Writer::text(std::string_view v) { bytes(as_bytes(v)); }

void Writer::bytes(ByteView v) {
  count(v.size());
  bytes_.insert(bytes_.end(), v.begin(), v.end());
}

void Writer::count(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw Fault("a list of " + std::to_string(n) + " items is too long for the reply");
  i32(static_cast<std::int32_t>(n));
}

void Writer::little(std::uint64_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes fault_reply() {
  std::string text = current_fault_text();
  // The UI reads the text strictly as UTF-8; a message that quotes foreign bytes keeps only its ASCII.
  if (!is_utf8(text))
    for (char& c : text)
      if (static_cast<unsigned char>(c) > 0x7F) c = '?';
  Writer out(Action::fault);
  out.text(text);
  return out.take();
}

}  // namespace varno::calllayer
