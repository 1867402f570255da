#pragma once
// Reads the payload of a reply (after its action byte) in the call layer's value codec. Values are copied out
// of the reply; anything that does not decode (a short reply, bad UTF-8, a number outside its enumeration) is
// a ReplyError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calllayer/call_errors.h"
#include "wire/bytes.h"

namespace varno::app {

class ReplyReader {
 public:
  explicit ReplyReader(ByteView payload) noexcept : payload_(payload) {}

  [[nodiscard]] bool boolean() { return take(1)[0] != 0; }
  [[nodiscard]] std::uint8_t u8() { return take(1)[0]; }
  [[nodiscard]] std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
  [[nodiscard]] std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
  [[nodiscard]] std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  [[nodiscard]] std::uint64_t u64() { return little(8); }
  [[nodiscard]] float f32();
  [[nodiscard]] std::string text();
  [[nodiscard]] std::vector<std::uint8_t> bytes();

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
    if (!known(n)) throw ReplyError("no " + std::string(name) + " has the number " + std::to_string(n));
    return static_cast<E>(n);
  }

 private:
  ByteView take(std::size_t n);
  std::uint64_t little(std::size_t n);
  std::size_t count(std::size_t min_item);

  ByteView payload_;
  std::size_t position_ = 0;
};

}  // namespace varno::app
