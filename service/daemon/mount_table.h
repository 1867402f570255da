#pragma once
// The file systems of a mount namespace, read from a mountinfo text as /proc/PID/mountinfo gives it, and which of
// them are the system's own.
// Judged by device number from the table alone: a file system served by a program (FUSE) answers a look at one of
// its files only when that program does, so nothing of such a file is looked at.
#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varno::service::inline daemon {

struct Mount {
  dev_t device = 0;
  std::string mount_point;
  std::string options;  // the mount's own: "rw,nosuid,nodev,relatime"
  std::string type;     // "ext4", "fuse.sshfs", ...
};

// Every line of a mountinfo text; none when a line does not read as a mount.
[[nodiscard]] std::optional<std::vector<Mount>> parse_mount_table(std::string_view mountinfo);

// Whether code from a file on `device` may run in a trusted program: the device is mounted in `mounts` as the
// system's own, that is at least once not for a user, and never as a FUSE file system. A mount for a user is one
// the kernel already keeps set-user-id programs from (nosuid: the desktop mounts media and disk images the user
// attaches that way, and a mount made in a user's own namespace keeps it), or one under /media or /run/media.
[[nodiscard]] bool system_file_system(dev_t device, std::span<const Mount> mounts);

}  // namespace varno::service::daemon
