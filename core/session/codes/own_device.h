#pragma once
// The pairing secret of a share between two devices of one user, agreed from their device keys so that nobody
// types it and the signalling server, which relays the share's session id, never learns it.
//
// Each side combines its own private key with the other device's public key (X25519) and binds the result to
// both public keys and the share's session id; both sides obtain the same 64 hexadecimal digits.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "protocol-share/secure/secret.h"
#include "session/codes/random_source.h"
#include "session/session_error.h"
#include "wire/bytes.h"

namespace varno::session::inline codes::own_device {

using PublicKey = std::array<std::uint8_t, 32>;

// The private key is kept exactly as drawn: X25519 clamps it inside the multiplication.
struct DeviceKey {
  secure::Key32 private_key;
  PublicKey public_key{};
};

enum class Role : std::uint8_t { sharer, viewer };

// Names and versions the derivation; also the extraction salt.
inline constexpr std::string_view label = "varno-own-device/1";

// A new key pair from the operating system's generator; Protocol "no system randomness" when it fails.
[[nodiscard]] SessionResult<DeviceKey> new_key(const RandomSource& source = wire::secure_random);

// The public key of a 32-byte private key; any other length is Protocol "a device key is 32 bytes".
[[nodiscard]] SessionResult<PublicKey> public_key(wire::ByteView private_key);

// `input` is this device's private key followed by the other device's public key. Fails with Protocol "the
// other device's key is not usable" when that key is of small order (the shared value is all zeros).
[[nodiscard]] SessionResult<std::string> derive_secret(std::span<const std::uint8_t, 64> input, Role role,
                                                       wire::ByteView session_id);

}  // namespace varno::session::codes::own_device
