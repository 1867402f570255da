#pragma once
// The primitives of the Noise suite 25519_ChaChaPoly_BLAKE2s, on OpenSSL.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "protocol-share/secure/noise_error.h"
#include "protocol-share/secure/secret.h"
#include "wire/bytes.h"

namespace varno::noise {

inline constexpr std::size_t hash_len = 32;
inline constexpr std::size_t dh_len = 32;
inline constexpr std::size_t tag_len = 16;
// The largest Noise message, ciphertext and tag included.
inline constexpr std::size_t max_message_len = 65535;

using Hash = std::array<std::uint8_t, hash_len>;
using PublicKey = std::array<std::uint8_t, dh_len>;

// BLAKE2s-256 of the concatenated parts.
Hash blake2s(std::span<const wire::ByteView> parts);

// HKDF of the Noise framework (HMAC-BLAKE2s, empty info): two or three 32-byte outputs.
std::array<secure::Key32, 2> hkdf2(const secure::Key32& chaining_key, wire::ByteView input_key_material);
std::array<secure::Key32, 3> hkdf3(const secure::Key32& chaining_key, wire::ByteView input_key_material);

struct KeyPair {
  secure::Key32 private_key;
  PublicKey public_key{};
};

[[nodiscard]] std::expected<KeyPair, NoiseError> x25519_key_pair(const secure::Key32& private_key);
[[nodiscard]] std::expected<KeyPair, NoiseError> x25519_generate();
// The shared secret; fails on a public key of low order (an all-zero result).
[[nodiscard]] std::expected<secure::Key32, NoiseError> x25519(const secure::Key32& private_key, const PublicKey& peer);

// ChaCha20-Poly1305 under one key with the Noise nonce layout (32 zero bits, then the 64-bit counter
// little-endian). Const and free of shared mutable state, so one key may seal and open from many threads.
class ChaChaPoly {
 public:
  explicit ChaChaPoly(const secure::Key32& key) : key_(key) {}

  // Encrypts the plaintext at the front of `message` in place and writes the tag into its last 16 bytes.
  // Callers lay the whole plaintext out in one buffer: OpenSSL is markedly slower when one message is fed to
  // it in several pieces.
  [[nodiscard]] std::expected<void, NoiseError> seal(std::uint64_t nonce, wire::ByteView ad,
                                                     std::span<std::uint8_t> message) const;
  // Decrypts `ciphertext` (body and tag) into `out`, which holds exactly the body's length. On failure `out` holds
  // unverified bytes and must be thrown away.
  [[nodiscard]] std::expected<void, NoiseError> open(std::uint64_t nonce, wire::ByteView ad, wire::ByteView ciphertext,
                                                     std::span<std::uint8_t> out) const;

 private:
  secure::Key32 key_;
};

}  // namespace varno::noise
