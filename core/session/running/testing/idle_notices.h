#pragma once
// Every notice of a sharer's wait with a wake-up of its own, none rung yet, in the order the sharing API gives
// them: the wait sees the notices it does in production, and a test rings the one it needs.
#include <memory>

#include "async/wake.h"
#include "session/running/sharer_session.h"

namespace varno::session::test {

inline NoticeWakes<FirstFrameNotice> idle_first_frame_notices() {
  return {{FirstFrameNotice::stop_requested, std::make_shared<async::Wake>()},
          {FirstFrameNotice::video_sender_ended, std::make_shared<async::Wake>()},
          {FirstFrameNotice::capture_gave_up, std::make_shared<async::Wake>()}};
}

inline NoticeWakes<SharerEndNotice> idle_sharer_end_notices() {
  return {{SharerEndNotice::stop_requested, std::make_shared<async::Wake>()},
          {SharerEndNotice::ending_for_update, std::make_shared<async::Wake>()},
          {SharerEndNotice::video_sender_ended, std::make_shared<async::Wake>()},
          {SharerEndNotice::capture_gave_up, std::make_shared<async::Wake>()}};
}

}  // namespace varno::session::test
