#include "session/media/length_prefix.h"

namespace varno::session {

std::optional<LengthPrefixed> split_length_prefix(wire::Bytes buffer) {
  if (buffer.size() < 4) return std::nullopt;
  const auto value = wire::read_be<std::uint32_t>(buffer.data());
  buffer.erase(buffer.begin(), buffer.begin() + 4);
  return LengthPrefixed{value, std::move(buffer)};
}

}  // namespace varno::session
