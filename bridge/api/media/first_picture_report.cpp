#include "api/media/first_picture_report.h"

#include <optional>
#include <vector>

namespace varno::media_api {

namespace net = boost::asio;

net::awaitable<void> report_first_picture(std::shared_ptr<secure::SharedControlSender> control,
                                          std::shared_ptr<viewer::VideoCounters> counters,
                                          std::shared_ptr<viewer::PictureState> picture,
                                          std::shared_ptr<async::Clock> clock) {
  std::optional<async::Clock::time_point> frames_since;
  for (;;) {
    auto pause = clock->sleep_until(clock->now() + first_picture_poll);
    co_await std::move(pause);
    if (!frames_since && counters->frames.load() > 0) frames_since = clock->now();
    if (picture->picture_seen.load()) break;
    if (frames_since && clock->now() - *frames_since >= first_picture_grace) break;
  }
  std::vector<share::v1::ControlMessage> report(1);
  report[0].mutable_first_frame_received();
  auto sent = control->send(std::move(report));
  (void)co_await std::move(sent);
}

}  // namespace varno::media_api
