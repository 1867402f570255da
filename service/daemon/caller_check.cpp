#include "daemon/caller_check.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "access-token/access_token.h"
#include "daemon/launch.h"
#include "daemon/mapped_code.h"
#include "daemon/mount_table.h"
#include "transport/unique_fd.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace varno::service::inline daemon {
namespace {

// The process's start in clock ticks since boot, from /proc/PID/stat.
std::optional<std::uint64_t> start_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name may hold blanks and parentheses: fields are counted after its last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return std::stoull(field);
  return std::nullopt;
}

// Kernels without SO_PEERPIDFD: pin the id now, and accept it only when that process started before the
// connection was taken, so a process that took the id of an ended caller is refused.
std::optional<Caller> pin_by_id(pid_t pid) {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const int fd = open_pidfd(pid, 0);
  if (fd < 0) return std::nullopt;
  Caller caller(pid, fd);
  const auto ticks = ::sysconf(_SC_CLK_TCK);
  const auto started = start_ticks(pid);
  const std::uint64_t now_ticks = static_cast<std::uint64_t>(now.tv_sec) * ticks + now.tv_nsec / (1'000'000'000 / ticks);
  if (!started || *started > now_ticks || !caller.running()) return std::nullopt;
  return caller;
}

std::optional<wire::Bytes> read_all(int fd, std::uint64_t limit) {
  struct stat s{};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || static_cast<std::uint64_t>(s.st_size) > limit)
    return std::nullopt;
  wire::Bytes out(static_cast<std::size_t>(s.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return out;
}

inline constexpr std::uint64_t max_program_bytes = 1ull << 30;

// No process traces the caller: a tracer can change its code at will.
bool untraced(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("TracerPid:")) return std::stoll(line.substr(10)) == 0;
  return false;
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The caller lives in the service's own user and mount namespaces. In a user namespace of their own a user may mount
// what they like (an overlay, a tmpfs, a FUSE file system of theirs) with no nosuid to show for it, and shapes the
// mount table the caller sees; a file looked at through such a namespace may be served by a program of theirs.
// Namespaces are compared as the kernel names them, by device and inode, and nothing else of the caller is looked at
// before. A process cannot enter the service's namespaces again once it has left them, so one that shares them now
// has run in them all along.
bool shares_the_service_namespaces(pid_t pid) {
  const std::string theirs = "/proc/" + std::to_string(pid) + "/ns/";
  for (const std::string kind : {"user", "mnt"}) {
    struct stat caller{}, service{};
    if (::stat((theirs + kind).c_str(), &caller) != 0 || ::stat(("/proc/self/ns/" + kind).c_str(), &service) != 0 ||
        caller.st_dev != service.st_dev || caller.st_ino != service.st_ino)
      return false;
  }
  return true;
}

// Every file the caller has mapped executable, its image included, lies on one of the system's own file systems as
// the service's own mount table shows them, and is one that only root can write: a library preloaded from the
// user's files, from a disk image the user attached, or from a file system laid in another namespace (reached
// through /proc/PID/root, say) would run inside the signed image. The caller shares the service's mount namespace,
// but its own view of the table is not asked for.
bool runs_only_code_users_cannot_write(pid_t pid) {
  const auto maps = read_text("/proc/" + std::to_string(pid) + "/maps");
  const auto mountinfo = read_text("/proc/self/mountinfo");
  const auto mounts = mountinfo ? parse_mount_table(*mountinfo) : std::nullopt;
  const auto memory_files = memory_file_device();
  if (!maps || !mounts || !memory_files) return false;
  return maps_run_only_code_users_cannot_write(*maps, *memory_files, *mounts,
                                               [pid](std::string_view range) { return mapped_file(pid, range); });
}

}  // namespace

Caller::Caller(Caller&& o) noexcept : pid_(o.pid_), pidfd_(std::exchange(o.pidfd_, -1)) {}

Caller::~Caller() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::optional<Caller> Caller::copy() const {
  const int fd = ::fcntl(pidfd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  return Caller(pid_, fd);
}

bool Caller::running() const noexcept {
  // A pidfd turns readable when its process has ended.
  pollfd p{.fd = pidfd_, .events = POLLIN, .revents = 0};
  return pidfd_ >= 0 && ::poll(&p, 1, 0) == 0;
}

std::optional<Caller> identify_peer(int socket) {
  ucred who{};
  socklen_t size = sizeof who;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &who, &size) != 0 || who.pid <= 0) return std::nullopt;
  int pidfd = -1;
  size = sizeof pidfd;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &size) == 0 && pidfd >= 0) return Caller(who.pid, pidfd);
  if (errno != ENOPROTOOPT) return std::nullopt;
  return pin_by_id(who.pid);
}

bool path_is_allowed(std::string_view image, std::string_view own, std::string_view programs_root) {
  if (!plain_absolute(image) || !plain_absolute(own)) return false;
  while (!programs_root.empty() && programs_root.back() == '/') programs_root.remove_suffix(1);
  if (programs_root.empty()) return false;
  const auto image_slash = image.rfind('/'), own_slash = own.rfind('/');
  const auto folder = image.substr(0, image_slash);
  return image.substr(image_slash + 1) == main_program_name && folder == own.substr(0, own_slash) &&
         folder.size() > programs_root.size() + 1 && folder.starts_with(programs_root) &&
         folder[programs_root.size()] == '/';
}

bool signed_by_maker(wire::ByteView bytes, wire::ByteView signature, const ReleaseKey& key) {
  return access_token::ed25519_verify(key, bytes, signature);
}

bool caller_is_trusted(const Caller& caller, const ServiceSettings& settings) {
  // The signed image proves nothing of code that another process or a foreign library puts beside it. This comes
  // first, from the process's namespaces and its own texts: the image itself is not opened before its file system
  // is known to be the system's. What was read of the process is its own only while it still runs: its id is not
  // another's yet.
  if (!shares_the_service_namespaces(caller.pid()) || !untraced(caller.pid()) ||
      !runs_only_code_users_cannot_write(caller.pid()) || !caller.running())
    return false;
  const std::string proc = "/proc/" + std::to_string(caller.pid()) + "/exe";
  // The image is opened first and the process asked afterwards: while it still runs, the id was not reused,
  // so the opened file is the pinned process's own image.
  transport::UniqueFd image(::open(proc.c_str(), O_RDONLY | O_CLOEXEC));
  std::error_code ec;
  const auto image_path = std::filesystem::read_symlink(proc, ec).string();
  if (!image || ec || !caller.running()) return false;
  struct stat running{}, installed{}, folder{};
  const std::string dir = settings.service_dir();
  if (::fstat(image.get(), &running) != 0 || running.st_nlink == 0) return false;  // a deleted image
  if (!path_is_allowed(image_path, settings.program, settings.programs_root)) return false;
  // The file at the checked path must be the one running, in a folder only root can change.
  if (::stat(image_path.c_str(), &installed) != 0 || installed.st_dev != running.st_dev ||
      installed.st_ino != running.st_ino)
    return false;
  if (::stat(dir.c_str(), &folder) != 0 || folder.st_uid != 0 || (folder.st_mode & 022) != 0) return false;
  transport::UniqueFd signature_file(
      ::open((image_path + std::string(signature_suffix)).c_str(), O_RDONLY | O_CLOEXEC));
  if (!signature_file) return false;
  auto signature = read_all(signature_file.get(), 64);
  auto bytes = read_all(image.get(), max_program_bytes);
  return signature && bytes && signed_by_maker(*bytes, *signature, settings.release_key);
}

}  // namespace varno::service::daemon
