#include "wire/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace varno::wire {

bool debug_log_enabled() noexcept {
  const char* name = std::getenv("VARNO_DEBUG_LOG");
  return name != nullptr && *name != '\0';
}

void debug_log(std::string_view text) noexcept {
  try {
    if (!debug_log_enabled()) return;
    const char* name = std::getenv("VARNO_DEBUG_LOG");
    std::string path = name;
    // A relative name is taken under HOME; without HOME, under the current folder.
    if (path.front() != '/') {
      if (const char* home = std::getenv("HOME")) path = std::string(home) + "/" + path;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string line = std::to_string(ms) + " " + std::string(text) + "\n";
    // No lock: the file is opened for appending and the line goes in one write, which lands whole at the end
    // whichever thread writes beside it.
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return;
    (void)!::write(file, line.data(), line.size());
    ::close(file);
  } catch (...) {
  }
}

void note_own_ask(std::string_view text) noexcept {
  try {
    if (debug_log_enabled()) debug_log("own-ask: " + std::string(text));
  } catch (...) {
  }
}

}  // namespace varno::wire
