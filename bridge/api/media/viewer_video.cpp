#include "api/media/viewer_video.h"

#include "api/media/first_picture_report.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/video/frame_assembler.h"

namespace varno::media_api {
namespace {

namespace net = boost::asio;

// Takes the tile channel the sharer opens and hands its decoded tiles to the decoder; its end is nobody's
// business, the session's own end is reported elsewhere.
net::awaitable<void> receive_tiles(std::shared_ptr<session::SessionChannels> channels, viewer::DecodeSender decode) {
  auto accepting = channels->accept(secure::refine_tile_channel);
  auto channel = co_await std::move(accepting);
  channels.reset();
  if (!channel) co_return;
  auto receiving = viewer::receive_refine_tiles(std::move(*channel).into_reader(), std::move(decode));
  (void)co_await std::move(receiving);
}

net::awaitable<void> receive_video(viewer::VideoReceiverWiring wiring) {
  auto receiving = viewer::run_video_receiver(std::move(wiring), std::make_shared<video::FrameAssembler>(true));
  (void)co_await std::move(receiving);
}

}  // namespace

void start_viewer_media(session::ViewerVideoInputs inputs, std::uint32_t sharer_minor,
                        std::shared_ptr<ViewerMedia> media, async::TaskGroup& tasks, video::OpenDecoder open_decoder) {
  (void)media->admitted.set(ViewerMedia::Admitted{inputs.control, sharer_minor});
  auto refine_requests = viewer::spawn_refine_sender(tasks, inputs.control);
  auto [decode, jobs] = viewer::DecodeQueue::make();
  tasks.spawn(video::decode_pictures(std::move(jobs), std::move(refine_requests), inputs.keyframe_wanted,
                                     media->picture, std::move(open_decoder)));
  tasks.spawn(report_first_picture(inputs.control, media->counters, media->picture,
                                   std::make_shared<async::SteadyClock>()));
  tasks.spawn(receive_tiles(std::move(inputs.channels), decode));
  tasks.spawn(receive_video(viewer::VideoReceiverWiring{
      .connection = std::move(inputs.connection),
      .idle = std::move(inputs.idle),
      .keyframe_wanted = std::move(inputs.keyframe_wanted),
      .control = std::move(inputs.control),
      .decode = std::move(decode),
      .counters = media->counters,
  }));
}

}  // namespace varno::media_api
