#include "system/picked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace varno::system {

std::optional<wire::Bytes> read_picked_file(const PickedFile& file, std::uint64_t max_bytes) {
  if (!file.path || file.path->empty()) return std::nullopt;
  const int fd = ::open(file.path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // One byte more than allowed tells a file that is too long; the largest limit has no byte more.
  const std::uint64_t limit = max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
  wire::Bytes out;
  std::uint8_t buffer[65536];
  bool failed = false;
  while (out.size() < limit) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - out.size()));
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (failed || out.size() > max_bytes) return std::nullopt;
  return out;
}

}  // namespace varno::system
