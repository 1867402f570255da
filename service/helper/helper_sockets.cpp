#include "helper/helper_sockets.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace varno::service::inline helper {

std::expected<void, std::string> prepare_private_folder(const std::string& path, uid_t owner) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(std::strerror(errno));
  struct stat s{};
  if (::lstat(path.c_str(), &s) != 0) return std::unexpected(std::strerror(errno));
  if (!S_ISDIR(s.st_mode) || s.st_uid != owner || (s.st_mode & 077) != 0) return std::unexpected("access denied");
  return {};
}

std::expected<ListeningSocket, std::string> ListeningSocket::create(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::unexpected("the pipe's name is too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    const int e = errno;
    ::close(fd);
    return std::unexpected(std::strerror(e));
  }
  return ListeningSocket(fd, path);
}

ListeningSocket::ListeningSocket(ListeningSocket&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}

ListeningSocket::~ListeningSocket() { close(); }

void ListeningSocket::close() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(path_.c_str());
}

std::expected<platform::PipeStream, std::string> ListeningSocket::accept_from(const std::vector<uid_t>& allowed) {
  for (;;) {
    platform::PipeStream peer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.is_open()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return std::unexpected(std::strerror(errno));
    }
    ucred who{};
    socklen_t size = sizeof who;
    if (::getsockopt(peer.native_handle(), SOL_SOCKET, SO_PEERCRED, &who, &size) == 0 &&
        std::ranges::find(allowed, who.uid) != allowed.end())
      return peer;
  }
}

}  // namespace varno::service::helper
