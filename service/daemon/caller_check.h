#pragma once
// Who is on the other end of a service connection, and whether it is the main program of this installation: the program
// "varno" in the service's own folder, that folder strictly inside the programs root and writable by root alone, its
// running image not deleted, and a detached signature ("varno.sig" beside it) from the release key over the image's
// bytes. It runs in the service's own user and mount namespaces, no process traces it, and every file it runs code from
// lies on one of the system's own file systems, as the service's own mount table shows them, and is one that only root
// can write (mapped_code.h). The process is pinned by a pidfd taken when it connected, so an id reused by another
// process after the caller ended never passes. What this does not prove: a process of the same user that controls how
// the program starts (a debugger before its first instruction, its environment) can make it run other code.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/service_settings.h"
#include "wire/bytes.h"

namespace varno::service::inline daemon {

// A process held by its pidfd; the descriptor is closed when the owner goes.
class Caller {
 public:
  Caller(pid_t pid, int pidfd) noexcept : pid_(pid), pidfd_(pidfd) {}
  Caller(Caller&& o) noexcept;
  Caller& operator=(Caller&&) = delete;
  ~Caller();

  pid_t pid() const noexcept { return pid_; }
  // The same process, held by a descriptor of its own; none when no descriptor is left.
  [[nodiscard]] std::optional<Caller> copy() const;
  // False once the process has ended (its id may then belong to another process).
  [[nodiscard]] bool running() const noexcept;

 private:
  pid_t pid_;
  int pidfd_;
};

// The process at the other end of a connected Unix socket, pinned as it was when it connected.
[[nodiscard]] std::optional<Caller> identify_peer(int socket);

// The main program's file name and its signature's, in the service's folder.
inline constexpr std::string_view main_program_name = "varno";
inline constexpr std::string_view signature_suffix = ".sig";

[[nodiscard]] bool caller_is_trusted(const Caller& caller, const ServiceSettings& settings);

using CallerCheck = std::function<bool(const Caller& caller, const ServiceSettings& settings)>;

// image is "varno" in the same folder as own, and that folder lies strictly inside programs_root. Paths must be
// absolute and plain (no ".", ".." or empty parts); they are compared byte for byte.
[[nodiscard]] bool path_is_allowed(std::string_view image, std::string_view own, std::string_view programs_root);

// Whether signature (64 bytes) is the release key's signature of bytes.
[[nodiscard]] bool signed_by_maker(wire::ByteView bytes, wire::ByteView signature, const ReleaseKey& key);

}  // namespace varno::service::daemon
