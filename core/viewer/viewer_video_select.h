#pragma once
// The wait at the heart of the viewer's video loop: the next sealed datagram of the media link, the next
// VideoIdle frame number from the control-message dispatch, or the next tick of the loop's timer, whichever
// comes first; when several are ready, a branch chosen at random is looked at first. A datagram taken off the
// link is always given: when one comes together with an idle value or a tick, the datagram goes first and the
// other waits for the next select.
//
// While the loop has nothing to repair, its timer rests: the tick branch then waits for the rest's wake instead
// of the clock, and a notification of that wake since the rest began gives a tick at once. A still screen then
// costs the viewer no wake-up at all.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "async/clock.h"
#include "async/wake.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/secure_error.h"
#include "media/video_idle_queue.h"

namespace varno::viewer {

// Ticks every period; a tick that comes late moves the next one to a period after it.
struct PeriodicTimer {
  std::shared_ptr<async::Clock> clock;
  async::Clock::duration period;
  async::Clock::time_point next;
};

// The wake that ends a rest, and its count of changes taken before the loop looked at what it has to repair.
struct TimerRest {
  std::shared_ptr<async::Wake> wake;
  std::uint64_t seen = 0;
};

struct VideoTick {
  async::Clock::time_point at;
};

// The frame number of a VideoIdle: the last frame the sharer sent before it went idle.
struct VideoIdleFrame {
  std::uint32_t frame_id = 0;
};

// A datagram record with a channel byte from 1 to 11 (datagrams that do not open, and records of other bytes,
// are passed over), the link's failure, a VideoIdle frame number, or a tick. A closed idle queue drops out.
using VideoSelected = std::variant<secure::MessageRecord, secure::SecureError, VideoIdleFrame, VideoTick>;

[[nodiscard]] boost::asio::awaitable<VideoSelected> viewer_video_select(secure::SecureConnection connection,
                                                                        std::shared_ptr<media::VideoIdleQueue> idle,
                                                                        PeriodicTimer& timer,
                                                                        std::optional<TimerRest> rest);

}  // namespace varno::viewer
