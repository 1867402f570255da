#pragma once
// The relay latency probe: 26 bytes, the same on UDP (one datagram) and on the relay's WebSocket (one binary
// message): a type byte (3 probe, 4 reply), the ASCII tag "varno-relay-probe" and a big-endian 64-bit value.
// On the WebSocket the type byte sits where the relay link's frame type does, whose types are 0 to 2.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wire/bytes.h"

namespace varno::relay_latency {

inline constexpr std::string_view probe_tag = "varno-relay-probe";
inline constexpr std::size_t probe_size = 1 + probe_tag.size() + 8;

struct RelayProbe {
  static std::array<std::uint8_t, probe_size> encode(std::uint64_t value);
  // The value of a reply; nothing for anything else (another length, type or tag).
  static std::optional<std::uint64_t> decode(wire::ByteView message);
};

// 8 bytes of the system's random source read big-endian; without randomness, the wall clock in nanoseconds
// since the epoch (0 before it), which still tells this probe's replies from older ones.
[[nodiscard]] std::uint64_t random_probe_id();

// The replies of one UDP round of three probes, sent 100 ms apart with the values base, base + 1 and base + 2.
class UdpReplies {
 public:
  static constexpr int probes = 3;

  UdpReplies(std::uint64_t base, std::chrono::nanoseconds probe_interval) : base_(base), interval_(probe_interval) {}

  // Takes one received datagram, `elapsed` after the first probe left. A reply to one of the round's probes
  // counts (a repeated one again) and its round trip is the time since its own probe left.
  void take(wire::ByteView datagram, std::chrono::nanoseconds elapsed);

  bool complete() const { return accepted_ >= probes; }
  std::optional<std::chrono::nanoseconds> best() const { return best_; }

 private:
  std::uint64_t base_;
  std::chrono::nanoseconds interval_;
  int accepted_ = 0;
  std::optional<std::chrono::nanoseconds> best_;
};

// Whole milliseconds, rounded down, at least 1, at most the largest 32-bit value.
[[nodiscard]] std::uint32_t round_trip_ms(std::chrono::nanoseconds round_trip);

}  // namespace varno::relay_latency
