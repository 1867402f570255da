#pragma once
// The texts that several VNC screens share: why a connection failed, a saved device's kind and its last use.
#include <QDateTime>
#include <QString>

#include <optional>

#include "api_types.h"
#include "vnc/vnc_device.h"

namespace varno::app {

// The id of the text for each way a VNC connection fails; every failure has one of its own.
[[nodiscard]] QString vncFailureTextId(api::VncFailure failure);
[[nodiscard]] QString vncFailureText(api::VncFailure failure);

// The address (and port) followed by the kind: " · VNC" or " · Mac (Screen Sharing)".
[[nodiscard]] QString vncSummary(const VncDevice& device);

// "Never connected", "Last used today", "yesterday", "n days ago", or the date from 7 days on; days count local
// calendar dates, so a moment late yesterday is yesterday however few hours ago it was.
[[nodiscard]] QString lastUsedText(const std::optional<QDateTime>& lastUsed, const QDateTime& now);

}  // namespace varno::app
