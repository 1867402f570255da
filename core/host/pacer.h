#pragma once
// The sharer's pacing. Every tick the video sender reports how many bytes it handed to the media link and how many
// the link still holds queued; from these the pacer estimates what the link carries, turns the queue into a
// waiting time (the backlog) and decides on dropping frames, asking for key frames, skipping resends, the
// encoder's bit-rate scale and the hold flag. No report from the viewer is involved.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "media/pace_limit.h"

namespace varno::host {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Also resets the shared limit to 1000 permille and hold to false.
  Pacer(std::shared_ptr<media::PaceLimit> limit, Clock::time_point now);

  // queued: the link's queued datagram bytes now; sent: bytes handed to the link since the previous tick;
  // elapsed: time since the previous tick.
  void on_tick(Clock::time_point now, std::uint64_t queued, std::uint64_t sent, Clock::duration elapsed);

  // Whether the sender drops this frame: every frame while the backlog is above 400 ms, then delta frames until a
  // key frame passes.
  [[nodiscard]] bool should_drop(bool key);

  // True once per drop episode, when the backlog is back under 50 ms: the encoder should make a key frame.
  [[nodiscard]] bool keyframe_due();

  // Whether a tick that finds the link's queue empty and nothing sent would change nothing and write nothing:
  // the last tick found the queue empty and the link calm, no rise of the scale or key frame is waiting for
  // time to pass, and no log sink takes the tick's line. Such ticks may be left out until something is sent.
  [[nodiscard]] bool at_rest() const;

  // The time the link needs to send what it holds, at the estimated rate.
  [[nodiscard]] std::chrono::nanoseconds backlog() const noexcept { return backlog_; }
  [[nodiscard]] double estimate() const noexcept { return estimate_; }
  [[nodiscard]] double scale() const noexcept { return scale_; }

  void log_resend_skipped(std::uint32_t frame_id);
  void log_resend(std::uint32_t frame_id, std::size_t asked, std::size_t sent);

 private:
  void set_scale(double scale, Clock::time_point now);

  std::chrono::nanoseconds backlog_{0};
  Clock::time_point last_change_;
  std::optional<Clock::time_point> good_since_;
  std::optional<Clock::time_point> congested_since_;
  std::shared_ptr<media::PaceLimit> limit_;
  double estimate_ = 1'000'000.0;
  std::uint64_t prev_queued_ = 0;
  double scale_ = 1.0;
  std::uint64_t sent_since_change_ = 0;
  bool awaiting_key_ = false;
  bool key_asked_ = false;
};

}  // namespace varno::host
