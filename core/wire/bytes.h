#pragma once
// Byte buffers and the big-endian integer framing that every wire format of the system uses.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace varno::wire {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view s) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string_view as_text(ByteView b) noexcept {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Reads an unsigned big-endian integer of sizeof(T) bytes; the caller has checked the length.
template <class T>
T read_be(const std::uint8_t* p) noexcept {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | p[i]);
  return v;
}

template <class T>
void write_be(std::uint8_t* p, T v) noexcept {
  for (std::size_t i = sizeof(T); i-- > 0;) {
    p[i] = static_cast<std::uint8_t>(v);
    v = static_cast<T>(v >> 8);
  }
}

template <class T>
void append_be(Bytes& out, T v) {
  out.resize(out.size() + sizeof(T));
  write_be(out.data() + out.size() - sizeof(T), v);
}

}  // namespace varno::wire
