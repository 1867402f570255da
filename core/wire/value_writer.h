#pragma once
// Writes values in the call layer's value codec, for both halves: the core writes replies with it and the UI
// writes argument messages. The encoding is the reader's (wire/value_reader.h). Each half gives the bytes its
// own home, a `Sink` with `append(const std::uint8_t*, std::size_t)` deriving from the writer, and its own error
// type (`Error`, built from a text) for a list too long for its count.
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::wire {

template <class Sink, class Error>
class ValueWriter {
 public:
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u8(std::uint8_t v) { little(v, 1); }
  void u16(std::uint16_t v) { little(v, 2); }
  void u32(std::uint32_t v) { little(v, 4); }
  void i32(std::int32_t v) { little(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { little(v, 8); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void text(std::string_view v) { bytes(as_bytes(v)); }
  void bytes(ByteView v) {
    count(v.size());
    static_cast<Sink&>(*this).append(v.data(), v.size());
  }
  // The count of a list.
  void count(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw Error("a list of " + std::to_string(n) + " items is too long");
    i32(static_cast<std::int32_t>(n));
  }

 private:
  void little(std::uint64_t v, std::size_t n) {
    std::uint8_t scratch[8];
    for (std::size_t i = 0; i < n; ++i) scratch[i] = static_cast<std::uint8_t>(v >> (8 * i));
    static_cast<Sink&>(*this).append(scratch, n);
  }
};

}  // namespace varno::wire
