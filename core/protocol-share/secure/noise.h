#pragma once
// A small implementation of the one Noise protocol the peers speak: Noise_NNpsk0_25519_ChaChaPoly_BLAKE2s.
//
//   -> psk, e
//   <- e, ee
//
// The builder names the protocol, the pre-shared key and the prologue; the handshake state writes and reads the
// two messages; the finished handshake becomes a transport that takes an explicit nonce for every message, so
// records can be sealed and opened from many threads and arrive in any order.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "protocol-share/secure/noise_crypto.h"
#include "protocol-share/secure/noise_error.h"
#include "protocol-share/secure/secret.h"
#include "wire/bytes.h"

namespace varno::noise {

inline constexpr std::string_view nnpsk0_protocol_name = "Noise_NNpsk0_25519_ChaChaPoly_BLAKE2s";

class NoiseHandshake;

// Encrypts and decrypts transport messages under a caller-chosen nonce. Immutable after the handshake.
class NoiseTransport {
 public:
  // Encrypts in place: `message` holds the plaintext followed by 16 bytes for the tag.
  [[nodiscard]] std::expected<void, NoiseError> write_message(std::uint64_t nonce,
                                                              std::span<std::uint8_t> message) const;
  // Decrypts a message (ciphertext and tag) into `out`, which holds exactly its length less 16.
  [[nodiscard]] std::expected<void, NoiseError> read_message(std::uint64_t nonce, wire::ByteView message,
                                                             std::span<std::uint8_t> out) const;

 private:
  friend class NoiseHandshake;
  NoiseTransport(const secure::Key32& send, const secure::Key32& receive) : send_(send), receive_(receive) {}

  ChaChaPoly send_;
  ChaChaPoly receive_;
};

class NoiseHandshake {
 public:
  // Writes this side's next message with `payload` into `out`; the result is the message's length.
  [[nodiscard]] std::expected<std::size_t, NoiseError> write_message(wire::ByteView payload,
                                                                     std::span<std::uint8_t> out);
  // Reads the peer's next message and decrypts its payload into `payload_out`; the result is the payload's length.
  [[nodiscard]] std::expected<std::size_t, NoiseError> read_message(wire::ByteView message,
                                                                    std::span<std::uint8_t> payload_out);

  bool is_finished() const noexcept { return step_ == Step::done; }
  // The transcript hash; final once the handshake is finished.
  const Hash& handshake_hash() const noexcept { return h_; }

  [[nodiscard]] std::expected<NoiseTransport, NoiseError> into_stateless_transport() &&;

 private:
  friend class NoiseBuilder;
  enum class Step : std::uint8_t { first, second, done, failed };

  NoiseHandshake(bool initiator, const secure::Key32& psk, wire::ByteView prologue,
                 const std::optional<secure::Key32>& fixed_ephemeral);

  [[nodiscard]] std::expected<std::size_t, NoiseError> write_step(wire::ByteView payload, std::span<std::uint8_t> out);
  [[nodiscard]] std::expected<std::size_t, NoiseError> read_step(wire::ByteView message,
                                                                 std::span<std::uint8_t> payload_out);
  [[nodiscard]] std::expected<void, NoiseError> new_ephemeral();
  void mix_hash(wire::ByteView data);
  void mix_key(wire::ByteView input_key_material);
  void mix_key_and_hash(wire::ByteView input_key_material);
  void split();

  bool initiator_;
  Step step_ = Step::first;
  secure::Key32 psk_;
  std::optional<secure::Key32> fixed_ephemeral_;
  secure::Key32 ck_;
  Hash h_{};
  // In this pattern a key is mixed in before either payload, so every payload is encrypted.
  ChaChaPoly k_{secure::Key32{}};
  std::uint64_t n_ = 0;
  KeyPair e_;
  PublicKey re_{};
  secure::Key32 send_key_;
  secure::Key32 receive_key_;
};

class NoiseBuilder {
 public:
  [[nodiscard]] static std::expected<NoiseBuilder, NoiseError> parse(std::string_view protocol_name);

  // NNpsk0 has a single pre-shared key, at position 0.
  [[nodiscard]] std::expected<void, NoiseError> set_psk(std::size_t position, const secure::Key32& key);
  void set_prologue(wire::ByteView prologue);
  // For reproducing published test vectors only: use this ephemeral private key instead of a random one.
  void set_fixed_ephemeral_for_test(const secure::Key32& private_key);

  [[nodiscard]] std::expected<NoiseHandshake, NoiseError> build_initiator() const;
  [[nodiscard]] std::expected<NoiseHandshake, NoiseError> build_responder() const;

 private:
  NoiseBuilder() = default;
  [[nodiscard]] std::expected<NoiseHandshake, NoiseError> build(bool initiator) const;

  std::optional<secure::Key32> psk_;
  wire::Bytes prologue_;
  std::optional<secure::Key32> fixed_ephemeral_;
};

}  // namespace varno::noise
