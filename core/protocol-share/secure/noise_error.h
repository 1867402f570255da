#pragma once
#include <cstdint>
#include <string_view>

namespace varno::noise {

// Why a step of the Noise handshake or transport failed.
enum class NoiseError : std::uint8_t {
  unsupported_protocol,
  bad_psk_position,
  missing_psk,
  wrong_turn,
  handshake_failed,
  handshake_unfinished,
  buffer_too_small,
  message_too_long,
  message_too_short,
  decrypt_failed,
  reserved_nonce,
  key_agreement_failed,
  cipher_failed,
};

std::string_view text(NoiseError error) noexcept;

}  // namespace varno::noise
