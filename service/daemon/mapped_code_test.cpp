// The caller's executable memory, read from crafted maps texts against a made-up view of the machine's files.
#include "daemon/mapped_code.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <map>

namespace varno::service {
namespace {

constexpr std::string_view program_folder = "/opt/varno";
const std::string libc = "/usr/lib/x86_64-linux-gnu/libc.so.6";

// The files as the service sees them: libc and the program on device fe:01.
std::optional<FileIdentity> files_here(const std::string& path) {
  static const std::map<std::string, FileIdentity> files = {
      {libc, {makedev(0xfe, 0x01), 332835}},
      {"/opt/varno/varno", {makedev(0xfe, 0x01), 18624}},
      {"/opt/varno/lib/libextra.so", {makedev(0xfe, 0x01), 18630}},
  };
  const auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

const std::string program_line = "55d0c0a00000-55d0c0a42000 r-xp 00002000 fe:01 18624 /opt/varno/varno\n";
const std::string libc_line = "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 332835 " + libc + "\n";
const std::string kernel_lines =
    "7ffd5b1f3000-7ffd5b1f5000 r-xp 00000000 00:00 0 [vdso]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";

TEST(MappedCode, OnlyInstalledFilesAsTheyLieHereMayBeExecutable) {
  struct Case {
    const char* name;
    std::string maps;
    bool trusted;
  };
  const Case cases[] = {
      {"the program, libc and the kernel's pages", program_line + libc_line + kernel_lines, true},
      {"data mappings of any file and anonymous data",
       program_line + "7f2a1c200000-7f2a1c204000 rw-p 00000000 00:00 0 \n"
                      "7f2a1c300000-7f2a1c304000 r--p 00000000 00:2a 77 /tmp/anything\n"
                      "7ffd5b100000-7ffd5b121000 rw-p 00000000 00:00 0 [stack]\n",
       true},
      {"a library of the program's folder", program_line + "7f2a1d000000-7f2a1d001000 r-xp 00000000 fe:01 18630 "
                                                           "/opt/varno/lib/libextra.so\n",
       true},
      {"a library folder laid over by another file system",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 00:2e 4 " + libc + "\n", false},
      {"another inode at a library's path",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 9 " + libc + "\n", false},
      {"a library that does not exist here",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00000000 fe:01 5 /usr/lib/x86_64-linux-gnu/libgone.so\n", false},
      {"anonymous executable memory", program_line + "7f2a1c400000-7f2a1c401000 rwxp 00000000 00:00 0 \n", false},
      {"anonymous executable memory without a trailing blank",
       program_line + "7f2a1c400000-7f2a1c401000 r-xp 00000000 00:00 0\n", false},
      {"an executable heap", program_line + "55d0c1000000-55d0c1021000 rwxp 00000000 00:00 0 [heap]\n", false},
      {"a library from elsewhere", program_line + "7f2a1c400000-7f2a1c401000 r-xp 00000000 00:2a 77 /tmp/libz.so.1\n",
       false},
      {"a folder that only begins like the program's",
       program_line + "7f2a1c400000-7f2a1c401000 r-xp 00000000 fe:01 18630 /opt/varnox/libextra.so\n", false},
      {"a deleted library", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 332835 " + libc +
                                " (deleted)\n",
       false},
      {"a path with a dot-dot part",
       program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe:01 332835 /usr/lib/../tmp/libc.so.6\n", false},
      {"a device that is no device", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp 00028000 fe01 332835 " + libc +
                                         "\n",
       false},
      {"a line cut short", program_line + "7f2a1c028000-7f2a1c1bd000 r-xp\n", false},
      {"nothing mapped", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maps_run_only_installed_code(c.maps, program_folder, files_here), c.trusted);
  }
}

}  // namespace
}  // namespace varno::service
