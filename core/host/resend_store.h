#pragma once
// The sharer's short memory of the video pieces it sent, for answering the viewer's resend requests: frames stay
// for half a second and at most 1 MiB of pieces in all, and each piece is sent again at most twice.
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "wire/bytes.h"

namespace varno::host {

class ResendStore {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::nanoseconds max_age{500'000'000};
  static constexpr std::uint64_t max_bytes = 1'048'576;
  static constexpr std::uint8_t max_resends = 2;

  // Stores a sent frame's pieces (header and payload, in index order). A frame above max_bytes on its own is
  // pruned at once, together with every older frame.
  void keep(std::uint32_t frame_id, std::vector<wire::Bytes> pieces, Clock::time_point now);

  // The pieces to send again, in the order asked; an empty index list asks for every piece. A piece is left out
  // when its index is beyond the frame, when it was already sent again twice, or when it is longer than limit
  // (the link's present datagram payload limit). An unknown or pruned frame gives nothing.
  [[nodiscard]] std::vector<wire::Bytes> lookup(std::uint32_t frame_id, std::span<const std::uint32_t> indexes,
                                                std::uint64_t limit, Clock::time_point now);

  // Drops the oldest frames while they are older than max_age or the store holds more than max_bytes.
  void prune(Clock::time_point now);

  [[nodiscard]] std::uint64_t total() const noexcept { return total_; }
  [[nodiscard]] std::size_t frame_count() const noexcept { return frames_.size(); }

 private:
  struct StoredFrame {
    std::vector<wire::Bytes> pieces;
    std::vector<std::uint8_t> resent;
    Clock::time_point stored_at;
    std::uint32_t frame_id = 0;
  };

  std::deque<StoredFrame> frames_;
  std::uint64_t total_ = 0;
};

}  // namespace varno::host
