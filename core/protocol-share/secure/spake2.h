#pragma once
// SPAKE2 over the Ed25519 group, in the established construction whose messages are a side byte and a
// compressed point and whose key is the SHA-256 of the transcript:
//
//   A: X* = x·G + pw·M        B: Y* = y·G + pw·N
//   K = x·(Y* − pw·N) = y·(X* − pw·M)
//   key = SHA256(SHA256(pw) ‖ SHA256(idA) ‖ SHA256(idB) ‖ X* ‖ Y* ‖ K)
//
// pw is the password mapped to a scalar. It interoperates with other implementations of the same
// construction (same M, N and password mapping).
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <utility>

#include "protocol-share/secure/secret.h"
#include "wire/bytes.h"

namespace varno::spake2 {

// Side A blinds with M, side B with N; each message starts with its side's letter.
enum class Side : std::uint8_t { a = 'A', b = 'B' };

inline constexpr std::size_t message_len = 33;
using Message = std::array<std::uint8_t, message_len>;

enum class Spake2Error : std::uint8_t {
  // Wrong length, wrong side byte, or not an element of the prime-order group.
  InvalidMessage,
};

class Spake2 {
 public:
  // Starts one side with the password and both identities; the result holds the state and the message to send.
  static std::pair<Spake2, Message> start(Side side, wire::ByteView password, wire::ByteView id_a, wire::ByteView id_b);

  // The 32-byte key from the peer's message. Consumes the state whatever the outcome.
  [[nodiscard]] std::expected<secure::Key32, Spake2Error> finish(wire::ByteView peer_message) &&;

  Side side() const noexcept { return side_; }

 private:
  Spake2() = default;

  Side side_ = Side::a;
  secure::Key32 password_hash_;
  std::array<std::uint8_t, 32> id_a_hash_{};
  std::array<std::uint8_t, 32> id_b_hash_{};
  secure::Key32 password_scalar_;
  secure::Key32 secret_scalar_;
  std::array<std::uint8_t, 32> own_element_{};
};

}  // namespace varno::spake2
