#include "varno/platform/disk_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace varno::platform {

std::optional<std::uint64_t> free_bytes_for_user(const std::string& path) {
  struct statvfs s {};
  if (path.empty() || ::statvfs(path.c_str(), &s) != 0) return std::nullopt;
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(s.f_bavail), static_cast<std::uint64_t>(s.f_frsize), &bytes)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return bytes;
}

}  // namespace varno::platform
