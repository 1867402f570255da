#pragma once
// Takes the 4-byte big-endian number off the front of a buffer, as the viewer's video task reads it.
#include <cstdint>
#include <optional>

#include "wire/bytes.h"

namespace varno::session {

struct LengthPrefixed {
  std::uint32_t value = 0;
  wire::Bytes rest;  // the same buffer, the bytes after the number moved to its front
};

// Nothing, and the buffer is gone, when it holds fewer than 4 bytes.
[[nodiscard]] std::optional<LengthPrefixed> split_length_prefix(wire::Bytes buffer);

}  // namespace varno::session
