#pragma once
// The watch on the account's other devices: which are online, which asks this one for a session, and what
// happened to entries without approval. The core's events are turned into the UI's three kinds here.
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

#include "api_types.h"
#include "sharing/sharing_handle.h"

namespace varno::app {

enum class OwnNotice { entered, locked, totpLocked, notMe };

struct OwnDevicesOnline {
  QSet<QString> device_ids;
  bool operator==(const OwnDevicesOnline&) const = default;
};
struct OwnDeviceAsked {
  QString ask_id;
  QString device_id;
  bool operator==(const OwnDeviceAsked&) const = default;
};
struct OwnDeviceNoticed {
  QString entry_id;
  OwnNotice notice;
  QString entering_device_id;  // empty when the core gave none
  QString entered_device_id;   // empty when the core gave none
  bool operator==(const OwnDeviceNoticed&) const = default;
};
using OwnDeviceEvent = std::variant<OwnDevicesOnline, OwnDeviceAsked, OwnDeviceNoticed>;

// The notice's word on the wire; none for a word this side does not know.
[[nodiscard]] std::optional<OwnNotice> ownNoticeFromWord(const std::string& word);
// The UI's event for the core's; none when the event is a notice without a known word, which the watch skips.
[[nodiscard]] std::optional<OwnDeviceEvent> ownDeviceEventFrom(const api::OwnEvent& event);

class OwnDeviceWatch {
 public:
  virtual ~OwnDeviceWatch() = default;
  // The next event this side can use; events it cannot read are skipped.
  virtual void next(ShareDone<OwnDeviceEvent> done) = 0;
  virtual void decline(const QString& ask_id, ShareDone<void> done) = 0;
  // Gives the watch back to the core; it is not used afterwards.
  virtual void close(std::move_only_function<void()> done) = 0;
};

}  // namespace varno::app
