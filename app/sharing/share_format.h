#pragma once
// How the share page writes a code and a span of time.
#include <QString>

#include <chrono>

namespace varno::app {

// A 12-character code in three groups of four, a 9-character code in three groups of three, single spaces
// between; any other length unchanged.
[[nodiscard]] QString formatShareCode(const QString& code);

// "m:ss" under an hour, "h:mm:ss" from an hour on; a negative span reads "0:00".
[[nodiscard]] QString formatDuration(std::chrono::milliseconds span);

}  // namespace varno::app
