#pragma once
// Fixed-size key material that is wiped when its holder goes away.
#include <sodium/utils.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varno::secure {

template <std::size_t N>
struct Secret {
  std::array<std::uint8_t, N> bytes{};

  Secret() = default;
  explicit Secret(std::span<const std::uint8_t, N> from) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = from[i];
  }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { sodium_memzero(bytes.data(), N); }

  std::uint8_t* data() noexcept { return bytes.data(); }
  const std::uint8_t* data() const noexcept { return bytes.data(); }
  std::span<const std::uint8_t, N> view() const noexcept { return bytes; }
};

using Key32 = Secret<32>;

}  // namespace varno::secure
