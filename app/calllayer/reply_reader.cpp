#include "calllayer/reply_reader.h"

#include <bit>

#include "wire/utf8.h"

namespace varno::app {

float ReplyReader::f32() { return std::bit_cast<float>(u32()); }

std::string ReplyReader::text() {
  const ByteView raw = take(count(1));
  if (!is_utf8(raw)) throw ReplyError("a text of the reply is not valid UTF-8");
  return std::string(as_text(raw));
}

std::vector<std::uint8_t> ReplyReader::bytes() {
  const ByteView raw = take(count(1));
  return {raw.begin(), raw.end()};
}

ByteView ReplyReader::take(std::size_t n) {
  if (n > payload_.size() - position_) throw ReplyError("the reply ends early");
  const ByteView part = payload_.subspan(position_, n);
  position_ += n;
  return part;
}

std::uint64_t ReplyReader::little(std::size_t n) {
  const ByteView raw = take(n);
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | raw[i];
  return v;
}

std::size_t ReplyReader::count(std::size_t min_item) {
  const std::int32_t n = i32();
  if (n < 0 || static_cast<std::uint64_t>(n) * min_item > payload_.size() - position_)
    throw ReplyError("a count of the reply does not fit it");
  return static_cast<std::size_t>(n);
}

}  // namespace varno::app
