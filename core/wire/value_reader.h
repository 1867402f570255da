#pragma once
// Reads values in the call layer's value codec, for both halves: the core decodes argument messages with it and
// the UI decodes replies. Numbers are little-endian; a text or byte list is an i32 count and the bytes; a list an
// i32 count and the items; an optional a presence byte and the value; an enumeration its i32 number. Every count
// is checked against the bytes left before anything is allocated. Each half throws its own error type (`Error`,
// built from a text) for whatever does not decode.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/bytes.h"
#include "wire/utf8.h"

namespace varno::wire {

template <class Error>
class ValueReader {
 public:
  explicit ValueReader(ByteView message) noexcept : message_(message) {}

  [[nodiscard]] bool boolean() { return take(1)[0] != 0; }  // any byte but 0 is true
  [[nodiscard]] std::uint8_t u8() { return take(1)[0]; }
  [[nodiscard]] std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
  [[nodiscard]] std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
  [[nodiscard]] std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  [[nodiscard]] std::uint64_t u64() { return little(8); }
  [[nodiscard]] float f32() { return std::bit_cast<float>(u32()); }

  [[nodiscard]] std::string text() {
    const ByteView raw = take(count(1));
    if (!is_utf8(raw)) throw Error("text is not valid UTF-8");
    return std::string(as_text(raw));
  }

  [[nodiscard]] std::vector<std::uint8_t> bytes() {
    const ByteView raw = take(count(1));
    return {raw.begin(), raw.end()};
  }

  // A list whose items take at least `min_item` bytes each.
  template <class T, class ReadItem>
  [[nodiscard]] std::vector<T> list(std::size_t min_item, ReadItem read_item) {
    const std::size_t n = count(min_item);
    std::vector<T> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) items.push_back(read_item(*this));
    return items;
  }

  template <class T, class ReadValue>
  [[nodiscard]] std::optional<T> optional(ReadValue read_value) {
    if (!boolean()) return std::nullopt;
    return read_value(*this);
  }

  template <class E>
  [[nodiscard]] E enumeration(std::string_view name, bool (*known)(std::int32_t)) {
    const std::int32_t n = i32();
    if (!known(n)) throw Error("Invalid variant for " + std::string(name) + ": " + std::to_string(n));
    return static_cast<E>(n);
  }

  // The end check: the values must use the message exactly.
  void finish() const {
    if (position_ != message_.size())
      throw Error("message of " + std::to_string(message_.size()) + " bytes, values of " +
                  std::to_string(position_));
  }

 private:
  ByteView take(std::size_t n) {
    if (n > message_.size() - position_)
      throw Error("message ends early: " + std::to_string(n) + " bytes wanted at " + std::to_string(position_) +
                  " of " + std::to_string(message_.size()));
    const ByteView part = message_.subspan(position_, n);
    position_ += n;
    return part;
  }

  std::uint64_t little(std::size_t n) {
    const ByteView raw = take(n);
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | raw[i];
    return v;
  }

  std::size_t count(std::size_t min_item) {
    const std::int32_t n = i32();
    if (n < 0) throw Error("negative count " + std::to_string(n));
    const std::size_t left = message_.size() - position_;
    if (static_cast<std::uint64_t>(n) * min_item > left)
      throw Error("count " + std::to_string(n) + " needs more than the " + std::to_string(left) + " bytes left");
    return static_cast<std::size_t>(n);
  }

  ByteView message_;
  std::size_t position_ = 0;
};

}  // namespace varno::wire
