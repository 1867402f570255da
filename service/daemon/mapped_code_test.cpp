// The caller's executable memory, read from crafted maps texts against a made-up view of the files behind the
// mappings.
#include "daemon/mapped_code.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>
#include <string>

namespace varno::service {
namespace {

const dev_t memory_files = makedev(0, 1);

// The files behind the mappings, by their map_files names: the program and libc as installed, and files that some
// user can write.
std::optional<MappedFile> files_behind(std::string_view range) {
  static const std::map<std::string, MappedFile, std::less<>> files = {
      {"55d0c0a00000-55d0c0a42000", {.device = makedev(0, 0x2e), .owner = 0, .mode = S_IFREG | 0755}},
      {"7f2a1c028000-7f2a1c1bd000", {.device = makedev(0, 0x2e), .owner = 0, .mode = S_IFREG | 0644}},
      {"400000-452000", {.device = makedev(0, 0x2e), .owner = 0, .mode = S_IFREG | 0755}},
      {"7f2a1d000000-7f2a1d001000", {.device = makedev(0, 0x31), .owner = 1000, .mode = S_IFREG | 0644}},
      {"7f2a1d100000-7f2a1d101000", {.device = makedev(0, 0x2e), .owner = 0, .mode = S_IFREG | 0664}},
      {"7f2a1d200000-7f2a1d201000", {.device = makedev(0, 0x2e), .owner = 0, .mode = S_IFREG | 0646}},
      {"7f2a1d300000-7f2a1d301000",
       {.device = makedev(0, 0x40), .owner = 0, .mode = S_IFREG | 0755, .served_by_a_program = true}},
      {"7f2a1d400000-7f2a1d401000", {.device = memory_files, .owner = 1000, .mode = S_IFREG | 0777}},
      {"7f2a1d500000-7f2a1d501000", {.device = makedev(0, 0x1a), .owner = 1000, .mode = S_IFREG | 0777}},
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
      // btrfs: the maps text shows the file system's device, the file its subvolume's; only the file counts.
      {"a device in the maps text that is not the file's",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 00:1f 332835 " + libc + "\n", true},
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
    EXPECT_EQ(maps_run_only_code_users_cannot_write(c.maps, memory_files, files_behind), c.trusted);
  }
}

}  // namespace
}  // namespace varno::service
