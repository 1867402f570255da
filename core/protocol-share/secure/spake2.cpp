#include "protocol-share/secure/spake2.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "wire/fail_fast.h"

namespace varno::spake2 {
namespace {

using Point = std::array<std::uint8_t, crypto_core_ed25519_BYTES>;

// The blinding elements of the construction's Ed25519 parameters: the seeds "M" and "N" expanded with
// HKDF-SHA256 (empty salt, info "SPAKE2 arbitrary element") to a y coordinate, stepped up until it lies on the
// curve, then multiplied by the cofactor 8. Nobody knows their discrete logarithm. Computed once with the
// reference implementation and kept as their compressed encodings.
constexpr Point element_m = {0x15, 0xcf, 0xd1, 0x8e, 0x38, 0x59, 0x52, 0x98, 0x2b, 0x6a, 0x8f,
                             0x8c, 0x78, 0x54, 0x96, 0x3b, 0x58, 0xe3, 0x43, 0x88, 0xc8, 0xe6,
                             0xda, 0xe8, 0x91, 0xdb, 0x75, 0x64, 0x81, 0xa0, 0x23, 0x12};
constexpr Point element_n = {0xf0, 0x4f, 0x2e, 0x7e, 0xb7, 0x34, 0xb2, 0xa8, 0xf8, 0xb4, 0x72,
                             0xea, 0xf9, 0xc3, 0xc6, 0x32, 0x57, 0x6a, 0xc6, 0x4a, 0xea, 0x65,
                             0x0b, 0x49, 0x6a, 0x8a, 0x20, 0xff, 0x00, 0xe5, 0x83, 0xc3};


void sha256(wire::ByteView data, std::uint8_t* out) { crypto_hash_sha256(out, data.data(), data.size()); }

void hmac_sha256(wire::ByteView key, std::initializer_list<wire::ByteView> parts, std::uint8_t* out) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  for (wire::ByteView p : parts) crypto_auth_hmacsha256_update(&state, p.data(), p.size());
  crypto_auth_hmacsha256_final(&state, out);
  sodium_memzero(&state, sizeof state);
}

// The password as a scalar: HKDF-SHA256 (empty salt, info "SPAKE2 pw") expanded to 48 bytes, read as a
// big-endian number and reduced modulo the group order. The 16 extra bytes keep the result nearly uniform.
secure::Key32 password_scalar(wire::ByteView password) {
  constexpr std::string_view info = "SPAKE2 pw";
  // HKDF takes an empty salt as a hash length of zero bytes.
  const std::array<std::uint8_t, 32> salt{};
  secure::Key32 prk;
  hmac_sha256(salt, {password}, prk.data());
  secure::Secret<64> okm;
  const std::uint8_t one = 1, two = 2;
  hmac_sha256(prk.bytes, {wire::as_bytes(info), {&one, 1}}, okm.data());
  hmac_sha256(prk.bytes, {wire::ByteView(okm.data(), 32), wire::as_bytes(info), {&two, 1}}, okm.data() + 32);

  secure::Secret<64> little_endian;
  for (std::size_t i = 0; i < 48; ++i) little_endian.bytes[i] = okm.bytes[47 - i];
  secure::Key32 scalar;
  crypto_core_ed25519_scalar_reduce(scalar.data(), little_endian.data());
  return scalar;
}

}  // namespace

std::pair<Spake2, Message> Spake2::start(Side side, wire::ByteView password, wire::ByteView id_a, wire::ByteView id_b) {
  if (sodium_init() < 0) wire::fail_fast("libsodium failed to start");
  Spake2 s;
  s.side_ = side;
  sha256(password, s.password_hash_.data());
  sha256(id_a, s.id_a_hash_.data());
  sha256(id_b, s.id_b_hash_.data());
  s.password_scalar_ = password_scalar(password);
  crypto_core_ed25519_scalar_random(s.secret_scalar_.data());

  // x·G and pw·M would open the password to a dictionary search: kept in wiped holders.
  secure::Key32 own;
  secure::Key32 blind;
  if (crypto_scalarmult_ed25519_base_noclamp(own.data(), s.secret_scalar_.data()) != 0) {
    wire::fail_fast("spake2: random scalar was zero");
  }
  // Fails only for a password scalar of 0, which no password reaches short of a HKDF preimage.
  if (crypto_scalarmult_ed25519_noclamp(blind.data(), s.password_scalar_.data(),
                                        side == Side::a ? element_m.data() : element_n.data()) != 0 ||
      crypto_core_ed25519_add(s.own_element_.data(), own.data(), blind.data()) != 0) {
    wire::fail_fast("spake2: blinding failed");
  }

  Message message{};
  message[0] = static_cast<std::uint8_t>(side);
  std::copy(s.own_element_.begin(), s.own_element_.end(), message.begin() + 1);
  return {std::move(s), message};
}

std::expected<secure::Key32, Spake2Error> Spake2::finish(wire::ByteView peer_message) && {
  // Whatever the outcome, the state is used up: its secrets are wiped on the way out.
  struct Wipe {
    Spake2& s;
    ~Wipe() {
      s.password_hash_ = {};
      s.password_scalar_ = {};
      s.secret_scalar_ = {};
    }
  } wipe{*this};

  const Side other = side_ == Side::a ? Side::b : Side::a;
  if (peer_message.size() != message_len || peer_message[0] != static_cast<std::uint8_t>(other) ||
      crypto_core_ed25519_is_valid_point(peer_message.data() + 1) != 1) {
    return std::unexpected(Spake2Error::InvalidMessage);
  }
  const std::uint8_t* peer = peer_message.data() + 1;

  secure::Key32 unblind;
  secure::Key32 unblinded;
  secure::Key32 shared;
  // Fails only when the password scalar is 0: a state that was already finished and wiped.
  if (crypto_scalarmult_ed25519_noclamp(unblind.data(), password_scalar_.data(),
                                        side_ == Side::a ? element_n.data() : element_m.data()) != 0) {
    wire::fail_fast("spake2: state used after finish");
  }
  // The product fails when the peer's element is exactly pw·N (or pw·M), whose unblinding is the neutral element.
  if (crypto_core_ed25519_sub(unblinded.data(), peer, unblind.data()) != 0 ||
      crypto_scalarmult_ed25519_noclamp(shared.data(), secret_scalar_.data(), unblinded.data()) != 0) {
    return std::unexpected(Spake2Error::InvalidMessage);
  }

  const std::uint8_t* x_star = side_ == Side::a ? own_element_.data() : peer;
  const std::uint8_t* y_star = side_ == Side::a ? peer : own_element_.data();
  crypto_hash_sha256_state hash;
  crypto_hash_sha256_init(&hash);
  const std::uint8_t* const transcript[] = {password_hash_.data(), id_a_hash_.data(), id_b_hash_.data(),
                                            x_star, y_star, shared.data()};
  for (const std::uint8_t* part : transcript) {
    crypto_hash_sha256_update(&hash, part, 32);
  }
  secure::Key32 key;
  crypto_hash_sha256_final(&hash, key.data());
  sodium_memzero(&hash, sizeof hash);
  return key;
}

}  // namespace varno::spake2
