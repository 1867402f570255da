#pragma once
// The value codec of the core's half: the reader decodes an argument message, the writer builds a reply.
// Numbers are little-endian; a text or byte list is an i32 count and the bytes; a list an i32 count and the
// items; an optional a presence byte and the value; an enumeration its i32 number. Every decoding fault is a
// DecodeFault, and every count is checked against the bytes left before anything is allocated.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calllayer/fault.h"
#include "wire/bytes.h"

namespace varno::calllayer {

class Reader {
 public:
  explicit Reader(ByteView message) noexcept : message_(message) {}

  [[nodiscard]] bool boolean() { return take(1)[0] != 0; }  // any byte but 0 is true
  [[nodiscard]] std::uint8_t u8() { return take(1)[0]; }
  [[nodiscard]] std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
  [[nodiscard]] std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
  [[nodiscard]] std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  [[nodiscard]] std::uint64_t u64() { return little(8); }
  [[nodiscard]] float f32();
  [[nodiscard]] std::string text();
  [[nodiscard]] std::vector<std::uint8_t> bytes();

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
    if (!known(n)) throw DecodeFault("Invalid variant for " + std::string(name) + ": " + std::to_string(n));
    return static_cast<E>(n);
  }

  // The end check: the arguments must use the message exactly.
  void finish() const;

 private:
  ByteView take(std::size_t n);
  std::uint64_t little(std::size_t n);
  std::size_t count(std::size_t min_item);

  ByteView message_;
  std::size_t position_ = 0;
};

enum class Action : std::uint8_t { success = 0, failure = 1, fault = 3 };

class Writer {
 public:
  explicit Writer(Action action) { bytes_.push_back(static_cast<std::uint8_t>(action)); }

  void boolean(bool v) { bytes_.push_back(v ? 1 : 0); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { little(v, 2); }
  void u32(std::uint32_t v) { little(v, 4); }
  void i32(std::int32_t v) { little(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { little(v, 8); }
  void f32(float v);
  void text(std::string_view v);
  void bytes(ByteView v);
  // The count of a list; a list too long for an i32 count is a fault.
  void count(std::size_t n);

  [[nodiscard]] Bytes take() { return std::move(bytes_); }

 private:
  void little(std::uint64_t v, std::size_t n);

  Bytes bytes_;
};

// The fault reply of the fault being handled (call inside a catch block).
[[nodiscard]] Bytes fault_reply();

}  // namespace varno::calllayer
