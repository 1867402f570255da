#pragma once
// The jobs of the viewer's decoder thread and the queue that carries them there from the video receiver and the
// refinement-tile receiver.
//
// The queue is bounded. When decoding falls behind and it fills, a frame that does not fit is dropped and the
// queue then drops every further delta frame until a key frame fits, since the decoder cannot use deltas whose
// reference is gone; the sender is told so that it can ask the sharer for a key frame. Pushing never waits.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "viewer/refine_grid.h"
#include "wire/bytes.h"

namespace varno::viewer {

using Instant = std::chrono::steady_clock::time_point;

struct FrameJob {
  wire::Bytes data;  // one H.264 access unit
  std::uint32_t frame_id = 0;
  bool key = false;
  std::uint32_t capture_ms = 0;
  Instant queued_at;
};

// The changed-block bitmap of the frame with this id.
struct BlocksJob {
  wire::Bytes bitmap;
  std::uint32_t frame_id = 0;
};

using DecodeJob = std::variant<FrameJob, BlocksJob, refine::DecodedTile>;

enum class PushResult {
  queued,
  dropped_frame,  // a frame was dropped: ask for a key frame
  dropped,        // a bitmap or tile was dropped; nothing to ask for
  closed,         // the decoder is gone
};

struct DecodeQueueState;

// A sending end; copies share the queue, which closes for the receiver once every sending end is gone.
class DecodeSender {
 public:
  [[nodiscard]] PushResult push(DecodeJob job) const;

 private:
  friend struct DecodeQueue;
  struct Life;
  std::shared_ptr<DecodeQueueState> state_;
  std::shared_ptr<Life> life_;
};

// The receiving end, owned by the decoder thread. Dropping it closes the queue for the senders.
class DecodeReceiver {
 public:
  DecodeReceiver(DecodeReceiver&&) noexcept = default;
  DecodeReceiver& operator=(DecodeReceiver&&) noexcept = default;
  ~DecodeReceiver();

  enum class Status { jobs, timed_out, closed };
  // Waits up to `wait` for a job, then takes every job waiting, in arrival order. `closed` once every sender is
  // gone and nothing is left.
  [[nodiscard]] Status take_batch(std::chrono::milliseconds wait, std::vector<DecodeJob>& batch);

 private:
  friend struct DecodeQueue;
  explicit DecodeReceiver(std::shared_ptr<DecodeQueueState> state) : state_(std::move(state)) {}
  std::shared_ptr<DecodeQueueState> state_;
};

struct DecodeQueue {
  static constexpr std::size_t max_jobs = 256;
  static constexpr std::size_t max_bytes = 64u << 20;

  [[nodiscard]] static std::pair<DecodeSender, DecodeReceiver> make(std::size_t jobs = max_jobs,
                                                                    std::size_t bytes = max_bytes);
};

}  // namespace varno::viewer
