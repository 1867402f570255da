#pragma once
// How the share page writes a code, a span of time and the requester's own texts, and which systems its warnings
// apply to.
#include <QString>

#include <chrono>

namespace varno::app {

// A 12-character code in three groups of four, a 9-character code in three groups of three, single spaces
// between; any other length unchanged.
[[nodiscard]] QString formatShareCode(const QString& code);

// "m:ss" under an hour, "h:mm:ss" from an hour on; a negative span reads "0:00".
[[nodiscard]] QString formatDuration(std::chrono::milliseconds span);

// Administrator (UAC) windows, and the add-on that lets a controller reach them, exist only on Windows: the add-on's
// warnings apply to a sharer there and nowhere else.
[[nodiscard]] bool hasAdminWindows(const QString& os);

// A text the requester wrote (name, device, system, version) on one line and in its own reading order: line breaks
// and other control characters become spaces, and the marks that would turn the direction of what follows are left
// out, so that the words the page puts after it stay where and as they are.
[[nodiscard]] QString oneLine(const QString& text);

}  // namespace varno::app
