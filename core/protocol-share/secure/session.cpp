#include "protocol-share/secure/session.h"

#include <algorithm>

namespace varno::secure {
namespace {

constexpr std::size_t largest_sealed_stream_result = 0xFFFF;

// Nonce n owns bit (n mod 64) of word ((n div 64) mod 64).
std::size_t word_of(std::uint64_t n) { return static_cast<std::size_t>((n / 64) % (datagram_window_len / 64)); }
std::uint64_t mask_of(std::uint64_t n) { return std::uint64_t{1} << (n % 64); }

}  // namespace

bool SecureSession::DatagramWindow::refuses(std::uint64_t n) const noexcept {
  return n < next && (next - n > datagram_window_len || (seen[word_of(n)] & mask_of(n)));
}

bool SecureSession::DatagramWindow::commit(std::uint64_t n) noexcept {
  if (n >= next) {
    // The bits of the nonces from `from` to n still hold nonces 4096 lower, which now leave the window.
    const std::uint64_t lowest = n >= datagram_window_len - 1 ? n - (datagram_window_len - 1) : 0;
    const std::uint64_t from = std::max(next, lowest);
    if (n - from + 1 >= datagram_window_len) {
      seen.fill(0);
    } else {
      for (std::uint64_t k = from; k <= n; ++k) seen[word_of(k)] &= ~mask_of(k);
    }
    // n is below 2^64 - 1: the Noise transport refuses that nonce before anything is committed.
    next = n + 1;
  } else if (refuses(n)) {
    return false;  // a copy of this datagram was committed since the pre-check
  }
  seen[word_of(n)] |= mask_of(n);
  return true;
}

std::expected<std::shared_ptr<SecureSession>, SecureError> SecureSession::from_handshake(
    noise::NoiseHandshake&& handshake) {
  auto transport = std::move(handshake).into_stateless_transport();
  if (!transport) return std::unexpected(SecureError::crypto(transport.error()));
  return std::make_shared<SecureSession>(std::move(*transport));
}

std::expected<void, SecureError> SecureSession::seal_into(wire::Bytes& out, std::size_t prefix_len, wire::ByteView head,
                                                          wire::ByteView payload) {
  // The nonce is used up even when sealing fails, so two records never share one.
  const std::uint64_t nonce = send_nonce_.fetch_add(1);
  const std::size_t plain_len = head.size() + payload.size();
  if (plain_len + record_tag_len > noise::max_message_len) {
    return std::unexpected(SecureError::crypto(noise::NoiseError::MessageTooLong));
  }
  // Laid out whole and encrypted in place: the payload is copied once and nothing is filled twice.
  const std::size_t start = out.size();
  out.reserve(start + prefix_len + record_nonce_len + plain_len + record_tag_len);
  out.resize(start + prefix_len + record_nonce_len);
  wire::write_be(out.data() + start + prefix_len, nonce);
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), payload.begin(), payload.end());
  out.resize(out.size() + record_tag_len);
  auto sealed = noise_transport_.write_message(nonce, std::span(out).subspan(start + prefix_len + record_nonce_len));
  if (!sealed) {
    out.resize(start);
    return std::unexpected(SecureError::crypto(sealed.error()));
  }
  return {};
}

bool SecureSession::decrypt(std::uint64_t nonce, wire::ByteView body, wire::Bytes& plaintext) const {
  plaintext.resize(body.size() - record_tag_len);
  return noise_transport_.read_message(nonce, body, plaintext).has_value();
}

bool SecureSession::accept_channel_nonce(std::uint8_t channel, std::uint64_t nonce) {
  std::lock_guard lock(channel_lock_);
  ChannelLast& last = channel_last_[channel];
  if (last.set && last.nonce >= nonce) return false;
  last = {true, nonce};
  return true;
}

std::expected<wire::Bytes, SecureError> SecureSession::seal_stream_record(std::uint8_t channel, std::uint64_t& sequence,
                                                                          wire::ByteView payload) {
  wire::Bytes record;
  if (auto r = append_stream_record(record, channel, sequence, payload); !r) return std::unexpected(std::move(r.error()));
  return record;
}

std::expected<void, SecureError> SecureSession::append_stream_record(wire::Bytes& out, std::uint8_t channel,
                                                                     std::uint64_t& sequence, wire::ByteView payload) {
  std::uint8_t head[9];
  head[0] = channel;
  wire::write_be(head + 1, sequence);
  const std::size_t start = out.size();
  if (auto r = seal_into(out, 2, head, payload); !r) return r;
  const std::size_t result_len = out.size() - start - 2;
  if (result_len > largest_sealed_stream_result) {
    out.resize(start);
    return std::unexpected(SecureError::protocol("record is too large"));
  }
  wire::write_be(out.data() + start, static_cast<std::uint16_t>(result_len));
  ++sequence;
  return {};
}

std::expected<StreamRecord, SecureError> SecureSession::open_stream_record(wire::ByteView body) {
  if (body.size() < record_nonce_len + record_tag_len) return std::unexpected(SecureError::rejected());
  const std::uint64_t nonce = wire::read_be<std::uint64_t>(body.data());
  StreamRecord record;
  wire::Bytes& plaintext = record.payload;
  if (!decrypt(nonce, body.subspan(record_nonce_len), plaintext) || plaintext.empty()) {
    return std::unexpected(SecureError::rejected());
  }
  // The order check follows the decryption, so a forged record never moves the channel's entry.
  if (!accept_channel_nonce(plaintext[0], nonce) || plaintext.size() < 9) {
    return std::unexpected(SecureError::rejected());
  }
  record.channel = plaintext[0];
  record.sequence = wire::read_be<std::uint64_t>(plaintext.data() + 1);
  plaintext.erase(plaintext.begin(), plaintext.begin() + 9);
  return record;
}

std::expected<wire::Bytes, SecureError> SecureSession::seal_message_record(std::uint8_t channel,
                                                                           wire::ByteView payload) {
  wire::Bytes record;
  if (auto r = seal_into(record, 0, {&channel, 1}, payload); !r) return std::unexpected(std::move(r.error()));
  return record;
}

std::expected<MessageRecord, SecureError> SecureSession::open_message_record(wire::ByteView record) {
  if (record.size() < record_nonce_len + record_tag_len) return std::unexpected(SecureError::rejected());
  const std::uint64_t nonce = wire::read_be<std::uint64_t>(record.data());
  MessageRecord opened;
  wire::Bytes& plaintext = opened.payload;
  if (!decrypt(nonce, record.subspan(record_nonce_len), plaintext) || plaintext.empty() ||
      !accept_channel_nonce(plaintext[0], nonce)) {
    return std::unexpected(SecureError::rejected());
  }
  opened.channel = plaintext[0];
  plaintext.erase(plaintext.begin());
  return opened;
}

std::expected<MessageRecord, SecureError> SecureSession::open_datagram(wire::ByteView datagram) {
  if (datagram.size() < record_nonce_len) return std::unexpected(SecureError::rejected());
  const std::uint64_t nonce = wire::read_be<std::uint64_t>(datagram.data());
  {
    // A replayed or too old datagram is refused before any decryption.
    std::lock_guard lock(window_lock_);
    if (datagram_window_.refuses(nonce)) return std::unexpected(SecureError::rejected());
  }
  if (datagram.size() < record_nonce_len + record_tag_len) return std::unexpected(SecureError::rejected());
  MessageRecord opened;
  wire::Bytes& plaintext = opened.payload;
  if (!decrypt(nonce, datagram.subspan(record_nonce_len), plaintext) || plaintext.empty()) {
    return std::unexpected(SecureError::rejected());
  }
  {
    std::lock_guard lock(window_lock_);
    if (!datagram_window_.commit(nonce)) return std::unexpected(SecureError::rejected());
  }
  opened.channel = plaintext[0];
  plaintext.erase(plaintext.begin());
  return opened;
}

}  // namespace varno::secure
