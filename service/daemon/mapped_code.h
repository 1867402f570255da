#pragma once
// What code a process has mapped, read from its /proc/PID/maps text: a trusted caller runs only the files
// installed on this machine, each the very file that lies at its path here, and no anonymous executable memory.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varno::service::inline daemon {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The file at `path` as the service sees it; none when there is none.
using FileIdentityOf = std::function<std::optional<FileIdentity>(const std::string& path)>;

// An absolute path without ".", ".." or empty parts.
[[nodiscard]] bool plain_absolute(std::string_view path);

// The file at `path` in the service's own view of the machine.
[[nodiscard]] std::optional<FileIdentity> host_file_identity(const std::string& path);

// Whether every executable mapping in `maps` is a file in the system's library folders or in `program_folder`
// whose device and inode are those of the file at that path (so a file system laid over a library folder in
// another mount namespace does not pass), and whether no executable memory is anonymous apart from the
// kernel's own pages. A line that does not read as a mapping, or no mapping at all, fails.
[[nodiscard]] bool maps_run_only_installed_code(std::string_view maps, std::string_view program_folder,
                                                const FileIdentityOf& identity_of);

}  // namespace varno::service::daemon
