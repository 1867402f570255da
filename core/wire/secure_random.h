#pragma once
// The one source of secure random bytes: the operating system's generator.
#include <cstdint>
#include <span>

namespace varno::wire {

// Fills every byte of the span; false when the generator fails.
[[nodiscard]] bool secure_random(std::span<std::uint8_t> out);

}  // namespace varno::wire
