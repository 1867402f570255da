#include "api/media/sharer_media.h"

#include "api/media/displays_watcher.h"
#include "api/media/screen_watcher.h"
#include "api/media/video_sending.h"
#include "async/blocking.h"
#include "async/race.h"
#include "video/share_sink.h"
#include "wire/debug_log.h"

namespace varno::media_api {

namespace net = boost::asio;

media::Displays displays_for_welcome(platform::Desktop& desktop) {
  auto displays = desktop.display_list();
  const std::uint32_t first = displays.empty() ? 0 : displays.front().id;
  return announced_displays(std::move(displays), first);
}

net::awaitable<std::expected<void, SharerMediaFailure>> start_sharer_media(
    const session::SharerSession& session, bool administrator, SharerNotices notices, async::TaskGroup& tasks,
    const video::CaptureEnvironment& environment, video::CaptureSlot::Owner owner,
    std::shared_ptr<async::Wake> stop) {
  // The service and the helper's pipes may keep the capture waiting for their answers: the runtime's threads
  // never wait for them, and a stop does not either.
  auto opening = async::run_blocking_abandonable(
      [administrator, environment] { return video::capture_slot().open_capture(administrator, environment); });
  auto stopping = stop->wait();
  auto raced = async::race(std::move(opening), std::move(stopping));
  auto first = co_await std::move(raced);
  if (first.first == 1) co_return std::unexpected(SharerMediaFailure{StoppedWhileStarting{}});
  auto opened = std::move(*first.a);
  if (!opened) {
    wire::debug_log("capture did not start: " + opened.error());
    co_return std::unexpected(SharerMediaFailure{CaptureNotStarted{std::move(opened.error())}});
  }

  const auto executor = tasks.strand();
  const auto& targets = *session.parts.targets;
  auto display_notices = std::make_shared<async::Queue<std::uint32_t>>();
  auto screen_notices = std::make_shared<async::Queue<bool>>();
  auto gave_up = std::make_shared<async::Wake>();
  auto tile_queue = std::make_shared<host::RefineTileQueue>();

  auto frames = video::share_sink()->attach_share_session(executor, video::ShareSinkWiring{
                                                                        .keyframe_wanted = targets.keyframe_request,
                                                                        .refine_slot = session.refine,
                                                                        .tile_queue = tile_queue,
                                                                        .pace_limit = session.pace,
                                                                        .picture_control = targets.picture,
                                                                        .display_shown = display_notices,
                                                                        .screen_hidden = screen_notices,
                                                                        .gave_up = gave_up,
                                                                        .frames_watcher = session.video_inputs,
                                                                    });
  tasks.spawn(watch_screen(screen_notices, session.parts.control_sender));
  tasks.spawn(watch_displays(display_notices, session.shared_displays,
                             [desktop = environment.desktop] { return desktop->display_list(); },
                             session.parts.control_sender));
  tasks.spawn(send_video(
      host::VideoSenderWiring{
          .frames = std::move(frames),
          .connection = session.parts.connection,
          .control = session.parts.control_sender,
          .tile_queue = std::move(tile_queue),
          .resends = session.resends,
          .inputs = session.video_inputs,
          .keyframe_wanted = targets.keyframe_request,
          .picture_control = targets.picture,
          .pace_limit = session.pace,
          .picture_sent =
              [activity = session.parts.activity] {
                if (activity) activity->note();
              },
      },
      std::move(gave_up), notices.capture_gave_up, notices.video_sender_ended));
  video::capture_slot().install(std::move(*opened), owner);
  co_return std::expected<void, SharerMediaFailure>{};
}

void stop_sharer_capture(video::CaptureSlot::Owner owner) { video::capture_slot().stop_capture(owner); }

}  // namespace varno::media_api
