// The caller's executable memory, read from crafted maps texts against a made-up mount table and a made-up view of
// the files behind the mappings.
#include "daemon/mapped_code.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>
#include <set>
#include <string>

namespace varno::service {
namespace {

const dev_t memory_files = makedev(0, 1);

// The file systems the caller sees: the root (fe:01), a btrfs subvolume under /opt (00:1f), the users' homes
// (00:31), a FUSE file system of a user (00:40), the shared memory folder (00:1a) and a disk image the user
// attached, mounted by the desktop (07:00).
const std::vector<Mount> mounts = *parse_mount_table(
    "20 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
    "21 20 0:31 /@opt /opt rw,relatime - btrfs /dev/vda3 rw,subvol=/@opt\n"
    "22 20 0:49 / /home rw,relatime - ext4 /dev/vda2 rw\n"
    "23 22 0:64 / /home/ann/remote rw,nosuid,nodev,relatime - fuse.sshfs ann@host: rw,user_id=1000,group_id=1000\n"
    "24 20 0:26 / /dev/shm rw,nosuid,nodev - tmpfs tmpfs rw\n"
    "25 20 7:0 / /media/ann/disk rw,nosuid,nodev,relatime shared:300 - ext4 /dev/loop0 rw\n");

// The files behind the mappings, by their map_files names: the program and libc as installed, files that some
// user can write, and root's files on file systems of the user's making.
std::optional<MappedFile> files_behind(std::string_view range) {
  static const std::map<std::string, MappedFile, std::less<>> files = {
      {"55d0c0a00000-55d0c0a42000", {.owner = 0, .mode = S_IFREG | 0755}},
      {"7f2a1c028000-7f2a1c1bd000", {.owner = 0, .mode = S_IFREG | 0644}},
      {"400000-452000", {.owner = 0, .mode = S_IFREG | 0755}},
      {"7f2a1d000000-7f2a1d001000", {.owner = 1000, .mode = S_IFREG | 0644}},
      {"7f2a1d100000-7f2a1d101000", {.owner = 0, .mode = S_IFREG | 0664}},
      {"7f2a1d200000-7f2a1d201000", {.owner = 0, .mode = S_IFREG | 0646}},
      {"7f2a1d300000-7f2a1d301000", {.owner = 0, .mode = S_IFREG | 0755}},
      {"7f2a1d400000-7f2a1d401000", {.owner = 1000, .mode = S_IFREG | 0777}},
      {"7f2a1d500000-7f2a1d501000", {.owner = 1000, .mode = S_IFREG | 0777}},
      {"7f2a1d700000-7f2a1d701000", {.owner = 0, .mode = S_IFREG | 0755}},
  };
  const auto it = files.find(range);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

const std::string program_line = "55d0c0a00000-55d0c0a42000 r-xp 00002000 fe:01 18624 /opt/varno/varno\n";
const std::string libc = "/usr/lib/x86_64-linux-gnu/libc.so.6";
const std::string kernel_lines =
    "7ffd5b1f3000-7ffd5b1f5000 r-xp 00000000 00:00 0 [vdso]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";

TEST(MappedCode, OnlyFilesThatNoUserButRootCanWriteMayBeExecutable) {
  struct Case {
    const char* name;
    std::string maps;
    bool trusted;
  };
  const Case cases[] = {
      {"the program, libc and the kernel's pages",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 332835 " + libc + "\n" + kernel_lines, true},
      // btrfs: the maps text and the mount table show the file system's device, while the file shows its
      // subvolume's.
      {"a program on a btrfs subvolume", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 00:1f 332835 " + libc +
                                             "\n",
       true},
      {"a library upgraded under the running program",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 332835 " + libc + " (deleted)\n", true},
      {"addresses the maps text pads with zeros", "00400000-00452000 r-xp 00000000 fe:01 18624 /opt/varno/varno\n",
       true},
      {"anonymous executable memory, with and without a trailing blank",
       program_line + "7f2a1c400000-7f2a1c401000 rwxp 00000000 00:00 0 \n"
                      "7f2a1c402000-7f2a1c403000 r-xp 00000000 00:00 0\n",
       true},
      {"code compiled into a memory file",
       program_line + "7f2a1d400000-7f2a1d401000 r-xs 00000000 00:01 2071 /memfd:JITCode (deleted)\n", true},
      {"data mappings of any file",
       program_line + "7f2a1c300000-7f2a1c304000 r--p 00000000 00:2a 77 /tmp/anything\n"
                      "7ffd5b100000-7ffd5b121000 rw-p 00000000 00:00 0 [stack]\n",
       true},
      {"a library the user owns", program_line + "7f2a1d000000-7f2a1d001000 r-xp 00000000 00:31 12 /usr/lib/libz.so\n",
       false},
      {"a library its group may write",
       program_line + "7f2a1d100000-7f2a1d101000 r-xp 00000000 fe:01 13 /usr/local/lib/libz.so\n", false},
      {"a library everyone may write",
       program_line + "7f2a1d200000-7f2a1d201000 r-xp 00000000 fe:01 14 /usr/lib/libz.so\n", false},
      {"a library of a FUSE file system, though it says root owns it",
       program_line + "7f2a1d300000-7f2a1d301000 r-xp 00000000 00:40 15 /usr/lib/libz.so\n", false},
      {"root's library in a disk image the user attached",
       program_line + "7f2a1d700000-7f2a1d701000 r-xp 00000000 07:00 11 /media/ann/disk/libz.so\n", false},
      {"a program on a FUSE file system",
       "7f2a1d300000-7f2a1d301000 r-xp 00002000 00:40 18624 /opt/varno/varno\n", false},
      {"a library on a device no mount shows",
       program_line + "7f2a1d100000-7f2a1d101000 r-xp 00000000 08:11 13 /usr/lib/libz.so\n", false},
      {"a device that is no number", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:x1 9 " + libc + "\n",
       false},
      {"a deleted library of the user's memory folder",
       program_line + "7f2a1d500000-7f2a1d501000 r-xp 00000000 00:1a 16 /dev/shm/libz.so (deleted)\n", false},
      {"a file mapping that cannot be looked at",
       program_line + "7f2a1d600000-7f2a1d601000 r-xp 00000000 fe:01 17 /usr/lib/libgone.so\n", false},
      {"an address that is no address", program_line + "7f2a1c028000+7f2a1c1bd000 r-xp 00028000 fe:01 9 " + libc +
                                            "\n",
       false},
      {"an inode that is no number", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 x9 " + libc + "\n",
       false},
      {"a line cut short", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp\n", false},
      {"nothing mapped", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string, std::less<>> looked_at;
    const auto file_of = [&](std::string_view range) {
      looked_at.emplace(range);
      return files_behind(range);
    };
    EXPECT_EQ(maps_run_only_code_users_cannot_write(c.maps, memory_files, mounts, file_of), c.trusted);
    // A file on a FUSE file system answers only when the program serving it does: it is never looked at.
    EXPECT_FALSE(looked_at.contains("7f2a1d300000-7f2a1d301000"));
  }
}

}  // namespace
}  // namespace varno::service
