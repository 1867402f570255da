#include "daemon/socket_server.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "daemon/connection_room.h"

namespace varno::service::inline daemon {
namespace {

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return std::nullopt;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

void reply(platform::PipeStream& connection, std::uint8_t status) {
  const wire::Bytes byte = {status};
  (void)connection.write_all(byte);
}

// One connection: its socket (shared with the server so that a stop can end a blocked read), its user and its
// thread.
struct Connection {
  std::shared_ptr<platform::PipeStream> socket;
  uid_t user = 0;
  std::thread thread;
  std::atomic<bool> done{false};
};

// The connecting user, when it is one the service serves: root, or a user logged in on the machine. Any other
// account, such as a daemon's, is no user the service is there for.
std::optional<uid_t> admitted_user(int socket, Sessions& sessions) {
  ucred who{};
  socklen_t size = sizeof who;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &who, &size) != 0) return std::nullopt;
  if (who.uid != 0 && !sessions.user_has_session(who.uid)) return std::nullopt;
  return who.uid;
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignal::raise() noexcept {
  raised_.store(true);
  const std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

std::expected<ServiceSocket, std::string> ServiceSocket::create(const std::string& path) {
  const auto folder = std::filesystem::path(path).parent_path().string();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat s{};
  if (::lstat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != 0 || (s.st_mode & 022) != 0)
    return std::unexpected("the socket's folder is not root's alone");
  const auto address = address_of(path);
  if (!address) return std::unexpected("the socket's name is too long");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  ServiceSocket socket(fd, {});
  const auto* a = reinterpret_cast<const sockaddr*>(&*address);
  if (::bind(fd, a, sizeof *address) != 0) {
    if (errno != EADDRINUSE) return std::unexpected(std::strerror(errno));
    // Someone answering there is another server: refuse to serve. Nobody answering: an ended server's socket.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = ::connect(probe, a, sizeof *address) == 0;
    ::close(probe);
    if (answered) return std::unexpected("another server owns the socket");
    ::unlink(path.c_str());
    if (::bind(fd, a, sizeof *address) != 0) return std::unexpected(std::strerror(errno));
  }
  socket.path_ = path;
  if (::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 64) != 0) return std::unexpected(std::strerror(errno));
  return socket;
}

ServiceSocket::ServiceSocket(ServiceSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}

ServiceSocket::~ServiceSocket() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void serve_socket(Service& service, const ServiceSocket& socket, const StopSignal& stop) {
  std::list<Connection> connections;
  const auto finish_done = [&] {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  };
  while (!stop.raised()) {
    pollfd p[2] = {{.fd = socket.fd(), .events = POLLIN, .revents = 0}, {.fd = stop.fd(), .events = POLLIN, .revents = 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop.raised()) break;
    if (!(p[0].revents & POLLIN)) continue;
    auto peer = std::make_shared<platform::PipeStream>(::accept4(socket.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer->is_open()) continue;
    finish_done();
    const auto user = admitted_user(peer->native_handle(), service.sessions());
    std::vector<uid_t> held;
    for (const auto& c : connections) held.push_back(c.user);
    if (!user || !has_room_for(held, *user, service.settings())) {
      reply(*peer, 0);
      continue;
    }
    auto& c = connections.emplace_back();
    c.socket = peer;
    c.user = *user;
    try {
      c.thread = std::thread([&service, &c, peer] {
        std::uint8_t status = 0;
        if (auto caller = identify_peer(peer->native_handle())) {
          SocketRequestStream in(*peer, std::chrono::steady_clock::now() + service.settings().read_deadline);
          status = service.handle_request(in, *caller, c.user);
        }
        // Marked done first: the server joins this thread before it counts the place as free again.
        c.done.store(true);
        reply(*peer, status);
        peer->shut_down();
      });
    } catch (const std::system_error&) {
      connections.pop_back();
      reply(*peer, 0);
    }
  }
  // Requests still being read or checked end at once; their threads are waited for, and checks that still run are
  // left to end on their own.
  service.stop_checks();
  for (auto& c : connections) c.socket->shut_down();
  for (auto& c : connections) c.thread.join();
}

}  // namespace varno::service::daemon
