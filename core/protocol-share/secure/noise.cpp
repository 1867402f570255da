#include "protocol-share/secure/noise.h"

#include <algorithm>

namespace varno::noise {

std::expected<void, NoiseError> NoiseTransport::write_message(std::uint64_t nonce,
                                                              std::span<std::uint8_t> message) const {
  if (message.size() > max_message_len) return std::unexpected(NoiseError::MessageTooLong);
  return send_.seal(nonce, {}, message);
}

std::expected<void, NoiseError> NoiseTransport::read_message(std::uint64_t nonce, wire::ByteView message,
                                                             std::span<std::uint8_t> out) const {
  if (message.size() > max_message_len) return std::unexpected(NoiseError::MessageTooLong);
  return receive_.open(nonce, {}, message, out);
}

NoiseHandshake::NoiseHandshake(bool initiator, const secure::Key32& psk, wire::ByteView prologue,
                               const std::optional<secure::Key32>& fixed_ephemeral)
    : initiator_(initiator), psk_(psk), fixed_ephemeral_(fixed_ephemeral) {
  // The name is longer than a hash, so the initial hash is the name's hash.
  const wire::ByteView name[] = {wire::as_bytes(nnpsk0_protocol_name)};
  h_ = blake2s(name);
  ck_.bytes = h_;
  mix_hash(prologue);
}

void NoiseHandshake::mix_hash(wire::ByteView data) {
  const wire::ByteView parts[] = {h_, data};
  h_ = blake2s(parts);
}

void NoiseHandshake::mix_key(wire::ByteView input_key_material) {
  auto [ck, temp_k] = hkdf2(ck_, input_key_material);
  ck_ = ck;
  k_ = ChaChaPoly(temp_k);
  n_ = 0;
}

void NoiseHandshake::mix_key_and_hash(wire::ByteView input_key_material) {
  auto [ck, temp_h, temp_k] = hkdf3(ck_, input_key_material);
  ck_ = ck;
  mix_hash(temp_h.bytes);
  k_ = ChaChaPoly(temp_k);
  n_ = 0;
}

void NoiseHandshake::split() {
  auto [k1, k2] = hkdf2(ck_, {});
  send_key_ = initiator_ ? k1 : k2;
  receive_key_ = initiator_ ? k2 : k1;
}

std::expected<void, NoiseError> NoiseHandshake::new_ephemeral() {
  auto pair = fixed_ephemeral_ ? x25519_key_pair(*fixed_ephemeral_) : x25519_generate();
  if (!pair) return std::unexpected(pair.error());
  e_ = *pair;
  return {};
}

std::expected<std::size_t, NoiseError> NoiseHandshake::write_message(wire::ByteView payload,
                                                                     std::span<std::uint8_t> out) {
  if (step_ == Step::failed) return std::unexpected(NoiseError::HandshakeFailed);
  const bool my_turn = (step_ == Step::first && initiator_) || (step_ == Step::second && !initiator_);
  if (!my_turn) return std::unexpected(NoiseError::WrongTurn);
  const std::size_t len = dh_len + payload.size() + tag_len;
  if (len > max_message_len) return std::unexpected(NoiseError::MessageTooLong);
  if (len > out.size()) return std::unexpected(NoiseError::BufferTooSmall);
  auto written = write_step(payload, out.first(len));
  // A half-done step leaves the transcript out of step with the peer's, so the handshake cannot go on.
  if (!written) step_ = Step::failed;
  return written;
}

std::expected<std::size_t, NoiseError> NoiseHandshake::write_step(wire::ByteView payload, std::span<std::uint8_t> out) {
  if (step_ == Step::first) mix_key_and_hash(psk_.bytes);  // psk
  if (auto r = new_ephemeral(); !r) return std::unexpected(r.error());  // e
  std::copy(e_.public_key.begin(), e_.public_key.end(), out.begin());
  mix_hash(e_.public_key);
  mix_key(e_.public_key);  // psk handshakes mix e into the key as well
  if (step_ == Step::second) {  // ee
    auto shared = x25519(e_.private_key, re_);
    if (!shared) return std::unexpected(shared.error());
    mix_key(shared->bytes);
  }
  auto body = out.subspan(dh_len);
  std::copy(payload.begin(), payload.end(), body.begin());
  if (auto r = k_.seal(n_, h_, body); !r) return std::unexpected(r.error());
  ++n_;
  mix_hash(body);
  if (step_ == Step::second) {
    split();
    step_ = Step::done;
  } else {
    step_ = Step::second;
  }
  return out.size();
}

std::expected<std::size_t, NoiseError> NoiseHandshake::read_message(wire::ByteView message,
                                                                    std::span<std::uint8_t> payload_out) {
  if (step_ == Step::failed) return std::unexpected(NoiseError::HandshakeFailed);
  const bool their_turn = (step_ == Step::first && !initiator_) || (step_ == Step::second && initiator_);
  if (!their_turn) return std::unexpected(NoiseError::WrongTurn);
  if (message.size() > max_message_len) return std::unexpected(NoiseError::MessageTooLong);
  if (message.size() < dh_len + tag_len) return std::unexpected(NoiseError::MessageTooShort);
  if (message.size() - dh_len - tag_len > payload_out.size()) return std::unexpected(NoiseError::BufferTooSmall);
  auto read = read_step(message, payload_out.first(message.size() - dh_len - tag_len));
  if (!read) step_ = Step::failed;
  return read;
}

std::expected<std::size_t, NoiseError> NoiseHandshake::read_step(wire::ByteView message,
                                                                 std::span<std::uint8_t> payload_out) {
  if (step_ == Step::first) mix_key_and_hash(psk_.bytes);  // psk
  std::copy(message.begin(), message.begin() + dh_len, re_.begin());  // e
  mix_hash(re_);
  mix_key(re_);
  if (step_ == Step::second) {  // ee
    auto shared = x25519(e_.private_key, re_);
    if (!shared) return std::unexpected(shared.error());
    mix_key(shared->bytes);
  }
  const wire::ByteView body = message.subspan(dh_len);
  if (auto r = k_.open(n_, h_, body, payload_out); !r) return std::unexpected(r.error());
  ++n_;
  mix_hash(body);
  if (step_ == Step::second) {
    split();
    step_ = Step::done;
  } else {
    step_ = Step::second;
  }
  return payload_out.size();
}

std::expected<NoiseTransport, NoiseError> NoiseHandshake::into_stateless_transport() && {
  if (step_ != Step::done) return std::unexpected(NoiseError::HandshakeUnfinished);
  return NoiseTransport(send_key_, receive_key_);
}

std::expected<NoiseBuilder, NoiseError> NoiseBuilder::parse(std::string_view protocol_name) {
  if (protocol_name != nnpsk0_protocol_name) return std::unexpected(NoiseError::UnsupportedProtocol);
  return NoiseBuilder();
}

std::expected<void, NoiseError> NoiseBuilder::set_psk(std::size_t position, const secure::Key32& key) {
  if (position != 0) return std::unexpected(NoiseError::BadPskPosition);
  psk_ = key;
  return {};
}

void NoiseBuilder::set_prologue(wire::ByteView prologue) { prologue_.assign(prologue.begin(), prologue.end()); }

void NoiseBuilder::set_fixed_ephemeral_for_test(const secure::Key32& private_key) { fixed_ephemeral_ = private_key; }

std::expected<NoiseHandshake, NoiseError> NoiseBuilder::build_initiator() const { return build(true); }

std::expected<NoiseHandshake, NoiseError> NoiseBuilder::build_responder() const { return build(false); }

std::expected<NoiseHandshake, NoiseError> NoiseBuilder::build(bool initiator) const {
  if (!psk_) return std::unexpected(NoiseError::MissingPsk);
  return NoiseHandshake(initiator, *psk_, prologue_, fixed_ephemeral_);
}

}  // namespace varno::noise
