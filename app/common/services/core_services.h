#pragma once
// Small services of the core for the screens: diagnostic notes into the core's debug log, the system's
// notification permission, and JPEG snapshots of remote pictures.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varno::app {

// Hands one line to the core's debug log; any failure is swallowed.
void ask_note(const QString& text);

enum class NotificationsState { allowed, denied };

// The app's notification permission; this platform does not tell, so always none, at once.
[[nodiscard]] inline std::optional<NotificationsState> notifications() { return std::nullopt; }

// A snapshot holds at most this many bytes.
inline constexpr std::uint32_t snapshot_limit = 61440;

// The JPEG of an RGBA picture of at most snapshot_limit bytes, or none when no quality fits (or the core fails);
// `done` runs on the UI's event loop.
void snapshot(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
              std::function<void(std::optional<QByteArray>)> done);

}  // namespace varno::app
