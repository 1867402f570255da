#include "devices/own_device_watch.h"

namespace varno::app {

std::optional<OwnNotice> ownNoticeFromWord(const std::string& word) {
  if (word == "entered") return OwnNotice::entered;
  if (word == "locked") return OwnNotice::locked;
  if (word == "totp_locked") return OwnNotice::totpLocked;
  if (word == "not_me") return OwnNotice::notMe;
  return std::nullopt;
}

std::optional<OwnDeviceEvent> ownDeviceEventFrom(const api::OwnEvent& event) {
  const auto text = [](const std::optional<std::string>& t) { return QString::fromStdString(t.value_or("")); };
  if (event.ask_id) return OwnDeviceAsked{.ask_id = text(event.ask_id), .device_id = text(event.from_device_id)};
  if (!event.entry_id) {
    OwnDevicesOnline online;
    for (const std::string& id : event.online.value_or(std::vector<std::string>{}))
      online.device_ids.insert(QString::fromStdString(id));
    return online;
  }
  const auto notice = ownNoticeFromWord(event.notice.value_or(""));
  if (!notice) return std::nullopt;
  return OwnDeviceNoticed{.entry_id = text(event.entry_id),
                          .notice = *notice,
                          .entering_device_id = text(event.from_device_id),
                          .entered_device_id = text(event.to_device_id)};
}

}  // namespace varno::app
