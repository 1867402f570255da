#include "protocol-share/secure/noise_error.h"

namespace varno::noise {

std::string_view text(NoiseError error) noexcept {
  switch (error) {
    case NoiseError::unsupported_protocol: return "unsupported protocol name";
    case NoiseError::bad_psk_position: return "no pre-shared key at that position";
    case NoiseError::missing_psk: return "the pre-shared key is not set";
    case NoiseError::wrong_turn: return "not this side's turn in the handshake";
    case NoiseError::handshake_failed: return "the handshake failed earlier";
    case NoiseError::handshake_unfinished: return "the handshake is not finished";
    case NoiseError::buffer_too_small: return "buffer is too small";
    case NoiseError::message_too_long: return "message is too long";
    case NoiseError::message_too_short: return "message is too short";
    case NoiseError::decrypt_failed: return "decryption failed";
    case NoiseError::reserved_nonce: return "nonce is reserved";
    case NoiseError::key_agreement_failed: return "key agreement failed";
    case NoiseError::cipher_failed: return "cipher failed";
  }
  return "unknown noise error";
}

}  // namespace varno::noise
