#pragma once
#include <cstdint>
#include <string_view>

namespace varno::noise {

// Why a step of the Noise handshake or transport failed.
enum class NoiseError : std::uint8_t {
  UnsupportedProtocol,
  BadPskPosition,
  MissingPsk,
  WrongTurn,
  HandshakeFailed,
  HandshakeUnfinished,
  BufferTooSmall,
  MessageTooLong,
  MessageTooShort,
  DecryptFailed,
  ReservedNonce,
  KeyAgreementFailed,
  CipherFailed,
};

std::string_view text(NoiseError error) noexcept;

}  // namespace varno::noise
