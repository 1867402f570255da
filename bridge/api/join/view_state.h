#pragma once
// The viewer's video counters: written without a lock by the session's video receiver and decoder and by the
// on-screen switch, read without a lock by the statistics. Each value on its own; the record is no snapshot.
#include <atomic>
#include <cstdint>

namespace varno::api {

struct ViewState {
  std::atomic<std::uint64_t> frames_received{0};
  std::atomic<std::uint64_t> bytes_received{0};
  std::atomic<std::uint64_t> decode_failures{0};
  std::atomic<std::uint32_t> width{0};
  std::atomic<std::uint32_t> height{0};
  std::atomic<bool> picture{false};
  // 1 direct, 2 QUIC relay, 3 WebSocket relay; 0 until access is granted.
  std::atomic<std::uint32_t> path_code{0};
  std::atomic<bool> off_screen{false};
};

}  // namespace varno::api
