#pragma once
// The secure session of one peer connection: seals and opens numbered records under the keys of the Noise
// handshake.
//
// Every record carries an explicit 64-bit nonce from one counter, so records of all channels and forms can be
// sealed at once from many tasks and arrive in any order relative to each other. Forms:
//   stream record:   L (u16, n + 33) | nonce (u64) | sealed(channel byte | sequence u64 | payload) | tag
//   message record:  nonce (u64) | sealed(channel byte | payload) | tag
//   datagram record: the same bytes as a message record
// Stream and message records of one channel byte must come with growing nonces; datagrams pass a replay
// window of 4096 nonces shared by all channel bytes.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>

#include "protocol-share/secure/noise.h"
#include "protocol-share/secure/secure_error.h"
#include "wire/bytes.h"

namespace varno::secure {

// The largest L that readers of stream records accept: a payload of 16,383 bytes fills it exactly.
inline constexpr std::size_t stream_record_max_len = 0x4020;
inline constexpr std::size_t record_nonce_len = 8;
inline constexpr std::size_t record_tag_len = 16;
inline constexpr std::size_t datagram_window_len = 4096;

struct StreamRecord {
  std::uint64_t sequence = 0;
  std::uint8_t channel = 0;
  wire::Bytes payload;
};

// An opened message record or datagram record.
struct MessageRecord {
  std::uint8_t channel = 0;
  wire::Bytes payload;
};

class SecureSession {
 public:
  explicit SecureSession(noise::NoiseTransport transport) : noise_transport_(std::move(transport)) {}
  SecureSession(const SecureSession&) = delete;
  SecureSession& operator=(const SecureSession&) = delete;

  // Switches a finished handshake to stateless transport and makes the session that every channel shares.
  [[nodiscard]] static std::expected<std::shared_ptr<SecureSession>, SecureError> from_handshake(
      noise::NoiseHandshake&& handshake);

  // The whole stream record, length prefix included. `sequence` is the writer's: it is sealed into the record
  // and grows by 1 when a record is returned. A sealed result of 65,536 bytes or more gives `Protocol` with
  // "record is too large".
  [[nodiscard]] std::expected<wire::Bytes, SecureError> seal_stream_record(std::uint8_t channel,
                                                                           std::uint64_t& sequence,
                                                                           wire::ByteView payload);
  // The same record appended to `out`, so that several records leave in one write; on failure `out` is as it
  // was and the sequence does not move.
  [[nodiscard]] std::expected<void, SecureError> append_stream_record(wire::Bytes& out, std::uint8_t channel,
                                                                      std::uint64_t& sequence, wire::ByteView payload);
  // Opens the L bytes that follow a stream record's length prefix.
  [[nodiscard]] std::expected<StreamRecord, SecureError> open_stream_record(wire::ByteView body);

  // A message record, which is also the datagram record of the same channel byte and payload.
  [[nodiscard]] std::expected<wire::Bytes, SecureError> seal_message_record(std::uint8_t channel,
                                                                            wire::ByteView payload);
  [[nodiscard]] std::expected<MessageRecord, SecureError> open_message_record(wire::ByteView record);

  // Opens a datagram record through the replay window; each nonce is accepted at most once.
  [[nodiscard]] std::expected<MessageRecord, SecureError> open_datagram(wire::ByteView datagram);

 private:
  // Nonce n owns bit (n mod 64) of word ((n div 64) mod 64); `next` is one more than the newest accepted nonce.
  struct DatagramWindow {
    std::array<std::uint64_t, datagram_window_len / 64> seen{};
    std::uint64_t next = 0;

    bool refuses(std::uint64_t n) const noexcept;
    [[nodiscard]] bool commit(std::uint64_t n) noexcept;
  };
  struct ChannelLast {
    bool set = false;
    std::uint64_t nonce = 0;
  };

  // Appends prefix (zeros) | nonce | sealed(head | payload) | tag to `out`; on failure `out` is as it was.
  [[nodiscard]] std::expected<void, SecureError> seal_into(wire::Bytes& out, std::size_t prefix_len,
                                                           wire::ByteView head, wire::ByteView payload);
  // Decrypts the body after the nonce (at least a tag long) into `plaintext`.
  [[nodiscard]] bool decrypt(std::uint64_t nonce, wire::ByteView body, wire::Bytes& plaintext) const;
  [[nodiscard]] bool accept_channel_nonce(std::uint8_t channel, std::uint64_t nonce);

  // Neither lock is ever held during encryption or while the other is taken.
  std::mutex window_lock_;
  DatagramWindow datagram_window_;
  std::atomic<std::uint64_t> send_nonce_{0};
  std::mutex channel_lock_;
  std::array<ChannelLast, 256> channel_last_{};
  const noise::NoiseTransport noise_transport_;
};

}  // namespace varno::secure
