#include "protocol-share/secure/noise_error.h"

namespace varno::noise {

std::string_view text(NoiseError error) noexcept {
  switch (error) {
    case NoiseError::UnsupportedProtocol: return "unsupported protocol name";
    case NoiseError::BadPskPosition: return "no pre-shared key at that position";
    case NoiseError::MissingPsk: return "the pre-shared key is not set";
    case NoiseError::WrongTurn: return "not this side's turn in the handshake";
    case NoiseError::HandshakeFailed: return "the handshake failed earlier";
    case NoiseError::HandshakeUnfinished: return "the handshake is not finished";
    case NoiseError::BufferTooSmall: return "buffer is too small";
    case NoiseError::MessageTooLong: return "message is too long";
    case NoiseError::MessageTooShort: return "message is too short";
    case NoiseError::DecryptFailed: return "decryption failed";
    case NoiseError::ReservedNonce: return "nonce is reserved";
    case NoiseError::KeyAgreementFailed: return "key agreement failed";
    case NoiseError::CipherFailed: return "cipher failed";
  }
  return "unknown noise error";
}

}  // namespace varno::noise
