#pragma once
// What code a process runs, read from its /proc/PID/maps text: every executable mapping of a file must be on one of the
// system's own file systems, judged from a mount table by the device the maps text shows before the file is looked at
// (mount_table.h), and of a file that no user but root can write, judged by the file the mapping really holds
// (/proc/PID/map_files), not by its path. Memory the process made itself, anonymous or a memory file, is not judged:
// just-in-time compilers (QML, regular expressions, software OpenGL) make it, and a process of the same user that
// controls how the program starts can put code there anyway.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "daemon/mount_table.h"

namespace varno::service::inline daemon {

// The file behind one mapping, as the service sees it.
struct MappedFile {
  uid_t owner = 0;
  mode_t mode = 0;
};

// The file behind the mapping of `range`, named as /proc/PID/map_files names it ("start-end", lower-case
// hexadecimal without leading zeros); none when it cannot be looked at.
using MappedFileOf = std::function<std::optional<MappedFile>(std::string_view range)>;

// An absolute path without ".", ".." or empty parts.
[[nodiscard]] bool plain_absolute(std::string_view path);

// The file behind the mapping of `range` in process `pid`.
[[nodiscard]] std::optional<MappedFile> mapped_file(pid_t pid, std::string_view range);

// The device of the kernel's own memory files (memfd, System V shared memory): no path names them, so only
// processes that hold them can write them.
[[nodiscard]] std::optional<dev_t> memory_file_device();

// Whether every executable mapping of a file in `maps` is a memory file on `memory_files`, or on a system file
// system of `mounts` and of a file owned by root and writable by nobody else. A file on any other device is not
// looked at. A line that does not read as a mapping, or no mapping at all, fails.
[[nodiscard]] bool maps_run_only_code_users_cannot_write(std::string_view maps, dev_t memory_files,
                                                         std::span<const Mount> mounts, const MappedFileOf& file_of);

}  // namespace varno::service::daemon
