#pragma once
// The steps that pair a sharer and a viewer: SPAKE2 over the pairing secret gives a key, which keys a Noise
// NNpsk0 handshake bound to the join by its prologue.
//
// Sharer: SPAKE2 side A, Noise responder. Viewer: SPAKE2 side B, Noise initiator. Both give the same two
// identities to SPAKE2. The handshake payloads are empty.
#include <cstddef>
#include <expected>
#include <string_view>

#include "protocol-share/secure/noise.h"
#include "protocol-share/secure/secret.h"
#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/spake2.h"
#include "wire/bytes.h"

namespace varno::secure {

inline constexpr std::string_view pairing_identity_a = "varno-sharer";
inline constexpr std::string_view pairing_identity_b = "varno-viewer";
inline constexpr std::string_view noise_prologue_prefix = "varno-share/1";
inline constexpr std::size_t handshake_buffer_len = 128;

// The key from the peer's SPAKE2 message; `Protocol` with "invalid SPAKE2 message" when the message is not
// 33 bytes, does not carry the other side's letter or holds no valid group element.
[[nodiscard]] std::expected<Key32, SecureError> spake2_finish(spake2::Spake2&& state, wire::ByteView peer_message);

// "varno-share/1" followed directly by the join id's bytes.
wire::Bytes noise_prologue(wire::ByteView join_id);

// A builder for Noise_NNpsk0_25519_ChaChaPoly_BLAKE2s with the key as pre-shared key 0 and the prologue.
[[nodiscard]] std::expected<noise::NoiseBuilder, SecureError> noise_builder(const Key32& key, wire::ByteView prologue);

// Writes the handshake state's next message with an empty payload (at most 128 bytes).
[[nodiscard]] std::expected<wire::Bytes, SecureError> noise_write_handshake(noise::NoiseHandshake& handshake);

// Reads the peer's handshake message. Any failure means the two sides did not derive the same key, or the
// message was tampered with: `WrongSecret`.
[[nodiscard]] std::expected<void, SecureError> noise_read_handshake(noise::NoiseHandshake& handshake,
                                                                    wire::ByteView message);

}  // namespace varno::secure
