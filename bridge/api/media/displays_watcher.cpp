#include "api/media/displays_watcher.h"

#include "protocol-share/control/control_values.h"

namespace varno::media_api {

media::Displays announced_displays(std::vector<media::DisplayInfo> displays, std::uint32_t shown) {
  if (displays.size() < 2) return media::Displays{};
  return media::Displays{std::move(displays), shown};
}

boost::asio::awaitable<void> watch_displays(std::shared_ptr<async::Queue<std::uint32_t>> notices,
                                            std::shared_ptr<media::DisplayList> told, ListDisplays list,
                                            std::shared_ptr<secure::SharedControlSender> control) {
  for (;;) {
    auto next = notices->pop();
    auto shown = co_await std::move(next);
    if (!shown) co_return;
    auto now = announced_displays(list(), *shown);
    if (told->get() == now) continue;
    told->set(now.displays, now.shown);
    std::vector<share::v1::ControlMessage> message(1);
    auto* changed = message[0].mutable_display_changed();
    share::add_wire_displays(now.displays, *changed->mutable_displays());
    changed->set_shown_display(now.shown);
    auto sending = control->send(std::move(message));
    if (!co_await std::move(sending)) co_return;
  }
}

}  // namespace varno::media_api
