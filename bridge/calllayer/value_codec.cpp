#include "calllayer/value_codec.h"

#include <bit>
#include <limits>

#include "wire/utf8.h"

namespace varno::calllayer {

float Reader::f32() { return std::bit_cast<float>(u32()); }

std::string Reader::text() {
  const std::size_t n = count(1);
  const ByteView raw = take(n);
  if (!is_utf8(raw)) throw DecodeFault("text is not valid UTF-8");
  return std::string(as_text(raw));
}

std::vector<std::uint8_t> Reader::bytes() {
  const ByteView raw = take(count(1));
  return {raw.begin(), raw.end()};
}

void Reader::finish() const {
  if (position_ != message_.size())
    throw DecodeFault("argument message of " + std::to_string(message_.size()) + " bytes, arguments of " +
                      std::to_string(position_));
}

ByteView Reader::take(std::size_t n) {
  if (n > message_.size() - position_)
    throw DecodeFault("argument message ends early: " + std::to_string(n) + " bytes wanted at " +
                      std::to_string(position_) + " of " + std::to_string(message_.size()));
  const ByteView part = message_.subspan(position_, n);
  position_ += n;
  return part;
}

std::uint64_t Reader::little(std::size_t n) {
  const ByteView raw = take(n);
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | raw[i];
  return v;
}

std::size_t Reader::count(std::size_t min_item) {
  const std::int32_t n = i32();
  if (n < 0) throw DecodeFault("negative count " + std::to_string(n));
  const std::size_t left = message_.size() - position_;
  if (static_cast<std::uint64_t>(n) * min_item > left)
    throw DecodeFault("count " + std::to_string(n) + " needs more than the " + std::to_string(left) +
                      " bytes left");
  return static_cast<std::size_t>(n);
}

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
