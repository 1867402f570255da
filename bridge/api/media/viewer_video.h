#pragma once
// The viewer's video for one admitted session: the refinement-request sender, the decoder that publishes
// pictures to the picture store, the first-picture report, the refinement-tile receiver and the video receiver.
#include <cstdint>
#include <memory>

#include "async/task_group.h"
#include "api/media/viewer_media.h"
#include "session/running/viewer_session.h"
#include "video/decoder_thread.h"

namespace varno::media_api {

// Fills media->admitted with the session's control sender and the sharer's protocol minor, then starts the
// session's video tasks and the decoder in `tasks`. The tasks end by themselves when the session's link and
// channels close, at the latest when `tasks` is stopped; the decoder ends once they have let go of its queue.
void start_viewer_media(session::ViewerVideoInputs inputs, std::uint32_t sharer_minor,
                        std::shared_ptr<ViewerMedia> media, async::TaskGroup& tasks,
                        video::OpenDecoder open_decoder = platform::open_h264_decoder);

}  // namespace varno::media_api
