#pragma once
// The diagnostic log: one line per call, the milliseconds since the Unix epoch, a blank and the text, appended to
// the file that VARNO_DEBUG_LOG names (a relative name is taken under HOME). Without the variable nothing is
// written. Callable from any thread; it never fails towards its caller.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace varno::wire {

void debug_log(std::string_view text) noexcept;

// A line about own-device asks and the UI's own notes: "own-ask: " and the text.
void note_own_ask(std::string_view text) noexcept;

[[nodiscard]] bool debug_log_enabled() noexcept;

// A printf-style line, formed only when the log is on.
template <class... Args>
void debug_logf(const char* format, Args... args) noexcept {
  if (!debug_log_enabled()) return;
  char line[512];
  const int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) debug_log(std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

}  // namespace varno::wire
