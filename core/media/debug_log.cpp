#include "media/debug_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace varno {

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
    // One writer at a time, so that lines of several threads never interleave.
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (std::FILE* file = std::fopen(path.c_str(), "a")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  } catch (...) {
  }
}

void note_own_ask(std::string_view text) noexcept {
  try {
    if (debug_log_enabled()) debug_log("own-ask: " + std::string(text));
  } catch (...) {
  }
}

}  // namespace varno
