#include "api/media/screen_watcher.h"

#include <vector>

namespace varno::media_api {

boost::asio::awaitable<void> watch_screen(std::shared_ptr<async::Queue<bool>> notices,
                                          std::shared_ptr<secure::SharedControlSender> control) {
  // What the viewer was last told; only this task reads or writes it.
  bool announced = false;
  for (;;) {
    auto next = notices->pop();
    auto hidden = co_await std::move(next);
    if (!hidden) co_return;
    if (*hidden == announced) continue;
    announced = *hidden;
    std::vector<share::v1::ControlMessage> message(1);
    message[0].mutable_screen_hidden()->set_hidden(announced);
    auto sending = control->send(std::move(message));
    if (!co_await std::move(sending)) co_return;
  }
}

}  // namespace varno::media_api
