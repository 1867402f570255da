#include "protocol-share/secure/pairing.h"

#include <array>

namespace varno::secure {

std::expected<Key32, SecureError> spake2_finish(spake2::Spake2&& state, wire::ByteView peer_message) {
  auto key = std::move(state).finish(peer_message);
  if (!key) return std::unexpected(SecureError::protocol("invalid SPAKE2 message"));
  return *key;
}

wire::Bytes noise_prologue(wire::ByteView join_id) {
  wire::Bytes prologue(noise_prologue_prefix.begin(), noise_prologue_prefix.end());
  prologue.insert(prologue.end(), join_id.begin(), join_id.end());
  return prologue;
}

std::expected<noise::NoiseBuilder, SecureError> noise_builder(const Key32& key, wire::ByteView prologue) {
  auto builder = noise::NoiseBuilder::parse(noise::nnpsk0_protocol_name);
  if (!builder) return std::unexpected(SecureError::crypto(builder.error()));
  if (auto r = builder->set_psk(0, key); !r) return std::unexpected(SecureError::crypto(r.error()));
  builder->set_prologue(prologue);
  return std::move(*builder);
}

std::expected<wire::Bytes, SecureError> noise_write_handshake(noise::NoiseHandshake& handshake) {
  wire::Bytes buffer(handshake_buffer_len, 0);
  auto len = handshake.write_message({}, buffer);
  if (!len) return std::unexpected(SecureError::crypto(len.error()));
  buffer.resize(*len);
  return buffer;
}

std::expected<void, SecureError> noise_read_handshake(noise::NoiseHandshake& handshake, wire::ByteView message) {
  std::array<std::uint8_t, handshake_buffer_len> payload{};
  if (!handshake.read_message(message, payload)) return std::unexpected(SecureError::wrong_secret());
  return {};
}

}  // namespace varno::secure
