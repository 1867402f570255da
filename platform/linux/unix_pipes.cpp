#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "varno/platform/local_pipes.h"
#include "varno/platform/xdg_places.h"

namespace varno::platform {
namespace {

// The kind of a failed call's errno.
LocalPipeError from_errno(int e) noexcept {
  switch (e) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case EBADF: return LocalPipeError::Closed;
    case EAGAIN:  // EWOULDBLOCK too: the socket's send or receive wait ran out
    case ETIMEDOUT: return LocalPipeError::TimedOut;
    case ENOENT:
    case ECONNREFUSED: return LocalPipeError::NotThere;
    case EACCES:
    case EPERM: return LocalPipeError::AccessDenied;
    default: return LocalPipeError::Failed;
  }
}

}  // namespace

PipeStream::PipeStream(PipeStream&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

PipeStream& PipeStream::operator=(PipeStream&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

PipeStream::~PipeStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, LocalPipeError> PipeStream::write_all(wire::ByteView bytes) {
  if (fd_ < 0) return std::unexpected(LocalPipeError::Closed);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(from_errno(errno));
    if (n == 0) return std::unexpected(LocalPipeError::TookNothing);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<std::size_t, LocalPipeError> PipeStream::read_some(std::span<std::uint8_t> into) {
  if (fd_ < 0) return std::unexpected(LocalPipeError::Closed);
  for (;;) {
    const ssize_t n = ::recv(fd_, into.data(), into.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(from_errno(errno));
    return static_cast<std::size_t>(n);
  }
}

void PipeStream::shut_down() noexcept {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

PipePlaces default_pipe_places() {
  const uid_t uid = ::getuid();
  const auto runtime = xdg_runtime_dir();
  const std::string base = runtime ? runtime->string() : "/run/user/" + std::to_string(uid);
  return {.service_socket = "/run/varno/service", .helper_folder = base + "/varno", .service_uid = 0,
          .helper_uid = uid};
}

namespace {

std::expected<PipeStream, LocalPipeError> connect_checked(const std::string& path, uid_t expected) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::unexpected(LocalPipeError::NameTooLong);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  PipeStream s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.is_open()) return std::unexpected(LocalPipeError::Failed);
  if (::connect(s.native_handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::unexpected(from_errno(errno));
  // The peer's user as the kernel saw it when the server listened: whoever the other end claims to be is not
  // asked.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(s.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != expected)
    return std::unexpected(LocalPipeError::AccessDenied);
  return s;
}

}  // namespace

std::expected<PipeStream, LocalPipeError> open_service_pipe(const PipePlaces& places) {
  auto pipe = connect_checked(places.service_socket, places.service_uid);
  if (!pipe) return pipe;
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(places.service_wait).count();
  const timeval limit{.tv_sec = static_cast<time_t>(wait / 1'000'000),
                      .tv_usec = static_cast<suseconds_t>(wait % 1'000'000)};
  if (::setsockopt(pipe->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::setsockopt(pipe->native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
    return std::unexpected(LocalPipeError::Failed);
  return pipe;
}

std::expected<PipeStream, LocalPipeError> open_helper_pipe(const PipePlaces& places, std::string_view name) {
  // Only the session's user may reach into the folder: nobody else can put a socket of the helper's name there.
  struct stat folder{};
  if (::stat(places.helper_folder.c_str(), &folder) != 0) return std::unexpected(from_errno(errno));
  if (!S_ISDIR(folder.st_mode) || folder.st_uid != places.helper_uid || (folder.st_mode & 077) != 0)
    return std::unexpected(LocalPipeError::AccessDenied);
  return connect_checked(places.helper_folder + "/" + std::string(name), places.helper_uid);
}

}  // namespace varno::platform
