// The caller check against real processes: copies of a real program, signed with the tests' own key, started
// from the installation folder and elsewhere.
#include "daemon/caller_check.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "daemon/testing/service_test_support.h"

namespace varno::service {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

const std::string sleeper = "import time; time.sleep(120)";

// A sleeper that first runs `first` and then makes the file `ready`: once it exists, the loader has mapped every
// library the program runs with, as it has for a client that connects.
std::vector<std::string> sleeper_saying_when_ready(const std::string& ready, const std::string& first = "pass") {
  return {"-c", first + "\nimport sys, time; open(sys.argv[1], 'w').close(); time.sleep(120)", ready};
}

struct CheckedMachine {
  TempRoot root;
  access_token::TestSigner maker;
  std::string program = file_text(python_program());
  Installation installation{root, maker, program};
};

TEST(CallerCheck, OnlyTheSignedMainProgramOfThisInstallationIsTrusted) {
  struct Case {
    const char* name;
    std::function<std::string(CheckedMachine&)> prepare;  // makes the program to run; its path
    bool trusted;
  };
  const auto copy_to = [](CheckedMachine& m, const std::string& path, bool signed_too) {
    write_file(path, m.program, 0755);
    if (signed_too) write_file(path + ".sig", wire::as_text(m.maker.sign(m.program)));
    return path;
  };
  const auto cases = std::to_array<Case>({
      {"the signed main program", [](CheckedMachine& m) { return m.installation.main_program; }, true},
      {"no signature", [](CheckedMachine& m) { fs::remove(m.installation.main_program + ".sig"); return m.installation.main_program; }, false},
      {"another key's signature",
       [](CheckedMachine& m) {
         write_file(m.installation.main_program + ".sig", wire::as_text(access_token::TestSigner().sign(m.program)));
         return m.installation.main_program;
       },
       false},
      {"a changed program",
       [](CheckedMachine& m) {
         write_file(m.installation.main_program, m.program + "x", 0755);
         return m.installation.main_program;
       },
       false},
      {"a signed copy in another folder", [&](CheckedMachine& m) { return copy_to(m, m.root.path() + "/opt/other/varno", true); }, false},
      {"a signed copy under another name", [&](CheckedMachine& m) { return copy_to(m, m.installation.folder + "/varno2", true); }, false},
      {"a folder others may write",
       [](CheckedMachine& m) {
         fs::permissions(m.installation.folder, fs::perms::others_write, fs::perm_options::add);
         return m.installation.main_program;
       },
       false},
      {"installed straight in the programs root",
       [](CheckedMachine& m) {
         m.installation.settings.programs_root = m.installation.folder;
         return m.installation.main_program;
       },
       false},
      {"installed outside the programs root",
       [&](CheckedMachine& m) {
         m.installation.settings.programs_root = m.root.path() + "/usr";
         return m.installation.main_program;
       },
       false},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedMachine m;
    const std::string path = c.prepare(m);
    RunningProgram program(path, {"-c", sleeper});
    EXPECT_EQ(caller_is_trusted(program.pin(), m.installation.settings), c.trusted);
  }
}

TEST(CallerCheck, ADeletedImageAndAnEndedProcessAreRefused) {
  CheckedMachine m;
  {
    RunningProgram program(m.installation.main_program, {"-c", sleeper});
    const Caller caller = program.pin();
    ASSERT_TRUE(caller_is_trusted(caller, m.installation.settings));
    // The running image is gone, though a file of that name and signature is back in its place.
    fs::remove(m.installation.main_program);
    write_file(m.installation.main_program, m.program, 0755);
    EXPECT_FALSE(caller_is_trusted(caller, m.installation.settings));
  }
  RunningProgram quick(m.installation.main_program, {"-c", "pass"});
  const Caller caller = quick.pin();
  ASSERT_EQ(quick.wait(), 0);
  EXPECT_FALSE(caller_is_trusted(caller, m.installation.settings));
}

TEST(CallerCheck, TheSignedProgramRunningCodeThatAUserCanWriteIsRefused) {
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(library)) GTEST_SKIP() << "no library to preload";
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(CheckedMachine&)> environment;
    bool traced;
    bool trusted;
    std::string first = "pass";  // what the program runs before it says it is ready
  };
  const auto preloading = [](const std::string& path) { return std::vector<std::string>{"LD_PRELOAD=" + path}; };
  // A copy of the library that a user other than root may write, as the user's own files are.
  const auto writable_copy = [&](CheckedMachine& m, uid_t owner, mode_t mode) {
    const std::string copy = m.root.path() + "/libz.so.1";
    fs::copy_file(library, copy);
    if (::chown(copy.c_str(), owner, 0) != 0 || ::chmod(copy.c_str(), mode) != 0) ADD_FAILURE() << std::strerror(errno);
    return preloading(copy);
  };
  const auto cases = std::to_array<Case>({
      {"a library of the system preloaded", [&](CheckedMachine&) { return preloading(library); }, false, true},
      {"a copy of root's elsewhere preloaded", [&](CheckedMachine& m) { return writable_copy(m, 0, 0644); }, false, true},
      {"a library a user owns preloaded", [&](CheckedMachine& m) { return writable_copy(m, 65534, 0644); }, false, false},
      {"a library everyone may write preloaded", [&](CheckedMachine& m) { return writable_copy(m, 0, 0666); }, false, false},
      {"traced by another process", [](CheckedMachine&) { return std::vector<std::string>{}; }, true, false},
      // What just-in-time compilers make: QML's and regular expressions' in memory files, OpenGL's anonymous.
      {"anonymous executable memory", [](CheckedMachine&) { return std::vector<std::string>{}; }, false, true,
       "import mmap; code = mmap.mmap(-1, 4096, flags=mmap.MAP_PRIVATE, prot=mmap.PROT_READ | mmap.PROT_EXEC)"},
      {"code in a memory file", [](CheckedMachine&) { return std::vector<std::string>{}; }, false, true,
       "import mmap, os; f = os.memfd_create('JITCode'); os.ftruncate(f, 4096)\n"
       "code = mmap.mmap(f, 4096, flags=mmap.MAP_SHARED, prot=mmap.PROT_READ | mmap.PROT_EXEC)"},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedMachine m;
    const std::string ready = m.root.path() + "/ready";
    RunningProgram program(m.installation.main_program, sleeper_saying_when_ready(ready, c.first), c.environment(m));
    ASSERT_TRUE(became_ready(ready));
    // Seized, the program runs on: the tracer is this process, as a debugger's would be.
    if (c.traced) ASSERT_EQ(::ptrace(PTRACE_SEIZE, program.pid(), nullptr, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(caller_is_trusted(program.pin(), m.installation.settings), c.trusted);
  }
}

TEST(CallerCheck, ALibraryUpgradedUnderTheRunningProgramStillPasses) {
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(library)) GTEST_SKIP() << "no library to preload";
  CheckedMachine m;
  const std::string copy = m.root.path() + "/libz.so.1";
  fs::copy_file(library, copy);
  const std::string ready = m.root.path() + "/ready";
  RunningProgram program(m.installation.main_program, sleeper_saying_when_ready(ready), {"LD_PRELOAD=" + copy});
  ASSERT_TRUE(became_ready(ready));
  // As a package manager upgrades it: a new file is renamed over the old one, which the program still runs.
  fs::copy_file(library, copy + ".new");
  fs::rename(copy + ".new", copy);
  EXPECT_TRUE(caller_is_trusted(program.pin(), m.installation.settings));
}

// A btrfs image mounted below the root as <root>/opt, a subvolume of it as several distributions lay out theirs,
// until the owner goes.
class BtrfsOpt {
 public:
  explicit BtrfsOpt(const TempRoot& root) : top_(root.path() + "/top"), opt_(root.path() + "/opt") {
    const std::string image = root.path() + "/btrfs.img";
    fs::create_directories(top_);
    fs::create_directories(opt_);
    mounted_top_ = run("truncate -s 256M '" + image + "' && mkfs.btrfs -q '" + image + "' && mount -o loop '" +
                       image + "' '" + top_ + "'");
    mounted_ = mounted_top_ && run("btrfs -q subvolume create '" + top_ + "/programs' && mount --bind '" + top_ +
                                   "/programs' '" + opt_ + "'");
  }
  ~BtrfsOpt() {
    if (mounted_) (void)run("umount '" + opt_ + "'");
    if (mounted_top_) (void)run("umount '" + top_ + "'");
  }
  bool mounted() const { return mounted_; }

 private:
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string top_, opt_;
  bool mounted_top_ = false, mounted_ = false;
};

TEST(CallerCheck, TheProgramIsKnownOnABtrfsSubvolume) {
  if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "mkfs.btrfs is not installed";
  TempRoot root;
  BtrfsOpt opt(root);
  if (!opt.mounted()) GTEST_SKIP() << "this machine does not let the test mount a btrfs image";
  access_token::TestSigner maker;
  Installation installation(root, maker, file_text(python_program()));
  const std::string ready = root.path() + "/ready";
  RunningProgram program(installation.main_program, sleeper_saying_when_ready(ready));
  ASSERT_TRUE(became_ready(ready));
  EXPECT_TRUE(caller_is_trusted(program.pin(), installation.settings));
}

// An ext4 disk image holding root's copy of a library, mounted below the root: as the desktop mounts an image the
// user attaches (nosuid, nodev), or plainly, as root mounts a disk of the system. Unmounted when the owner goes.
class LibraryImage {
 public:
  LibraryImage(const TempRoot& root, const std::string& library, const std::string& options)
      : folder_(root.path() + "/image") {
    const std::string image = root.path() + "/image.ext4";
    fs::create_directories(folder_);
    mounted_ = run("truncate -s 16M '" + image + "' && mkfs.ext4 -q '" + image + "' && mount -o loop," + options +
                   " '" + image + "' '" + folder_ + "'");
    if (mounted_) fs::copy_file(library, path());
  }
  ~LibraryImage() {
    if (mounted_) (void)run("umount '" + folder_ + "'");
  }
  bool mounted() const { return mounted_; }
  std::string path() const { return folder_ + "/libz.so.1"; }

 private:
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string folder_;
  bool mounted_ = false;
};

TEST(CallerCheck, RootsLibraryInADiskImageMountedForTheUserIsRefused) {
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(library)) GTEST_SKIP() << "no library to preload";
  if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) GTEST_SKIP() << "mkfs.ext4 is not installed";
  struct Case {
    const char* name;
    std::string options;
    bool trusted;
  };
  for (const auto& c :
       {Case{"as the desktop mounts it", "nosuid,nodev", false}, Case{"as a disk of the system", "rw", true}}) {
    SCOPED_TRACE(c.name);
    CheckedMachine m;
    LibraryImage image(m.root, library, c.options);
    if (!image.mounted()) GTEST_SKIP() << "this machine does not let the test mount a disk image";
    const std::string ready = m.root.path() + "/ready";
    RunningProgram program(m.installation.main_program, sleeper_saying_when_ready(ready),
                           {"LD_PRELOAD=" + image.path()});
    ASSERT_TRUE(became_ready(ready));
    EXPECT_EQ(caller_is_trusted(program.pin(), m.installation.settings), c.trusted);
  }
}

// The check of the caller, given a minute; none when it did not end by then, as when it asked a server of `fuse` that
// stays silent: the server is then ended, which ends the check too.
std::optional<bool> checked_within_a_minute(const Caller& caller, const ServiceSettings& settings,
                                            std::optional<SilentFuse>& fuse) {
  auto checked = std::async(std::launch::async, [&] { return caller_is_trusted(caller, settings); });
  if (checked.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return checked.get();
  fuse.reset();
  checked.wait();
  return std::nullopt;
}

// Root's copy of a library on a FUSE file system whose server (testing/silent_fuse.py) stops answering once the
// program has mapped it: the check decides from the mount table and refuses, without asking the server anything.
// Asking it would wait for as long as the server is silent.
TEST(CallerCheck, ALibraryOnAFuseFileSystemIsRefusedWithoutAskingItsServer) {
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(library)) GTEST_SKIP() << "no library to preload";
  CheckedMachine m;
  std::optional<SilentFuse> fuse(std::in_place, m.root.path() + "/fuse", library);
  if (!fuse->mounted()) GTEST_SKIP() << "this machine does not let the test mount a FUSE file system";
  const std::string ready = m.root.path() + "/ready";
  RunningProgram program(m.installation.main_program, sleeper_saying_when_ready(ready), {"LD_PRELOAD=" + fuse->path()});
  ASSERT_TRUE(became_ready(ready));
  ASSERT_TRUE(fuse->fall_silent());
  const auto trusted = checked_within_a_minute(program.pin(), m.installation.settings, fuse);
  ASSERT_TRUE(trusted) << "the check asked the silent server";
  EXPECT_FALSE(*trusted);
}

// The signed program started by an ordinary user in a user and a mount namespace of their own, in which the user may
// mount what they like: an overlay there shows no nosuid, and root's copy of a library behind it passes for a
// system library, whether it lies in a disk image mounted for the user or on a FUSE file system whose server then
// stops answering. Such a caller is refused for its namespaces alone, before any file it runs is looked at, and
// so is one that mounted nothing.
TEST(CallerCheck, AProgramInNamespacesOfItsUsersOwnIsRefusedBeforeItsFilesAreLookedAt) {
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(library)) GTEST_SKIP() << "no library to preload";
  if (::geteuid() != 0) GTEST_SKIP() << "an ordinary user's process needs root to start";
  if (TempRoot probe; !users_may_lay_overlays(probe))
    GTEST_SKIP() << "this kernel does not let a user mount an overlay in namespaces of their own";
  enum class Lower { nothing, disk_image, silent_fuse };
  struct Case {
    const char* name;
    Lower lower;
  };
  for (const auto& c : {Case{"nothing mounted", Lower::nothing},
                        Case{"an overlay of a disk image mounted for the user", Lower::disk_image},
                        Case{"an overlay of a FUSE file system that stops answering", Lower::silent_fuse}}) {
    SCOPED_TRACE(c.name);
    CheckedMachine m;
    const std::string own = m.root.path() + "/own";  // where the user may write
    fs::create_directories(own);
    fs::permissions(own, fs::perms::all);
    std::optional<LibraryImage> image;
    std::optional<SilentFuse> fuse;
    std::optional<std::string> lower;
    if (c.lower == Lower::disk_image) {
      if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) GTEST_SKIP() << "mkfs.ext4 is not installed";
      image.emplace(m.root, library, "nosuid,nodev");
      if (!image->mounted()) GTEST_SKIP() << "this machine does not let the test mount a disk image";
      lower = fs::path(image->path()).parent_path();
    } else if (c.lower == Lower::silent_fuse) {
      fuse.emplace(m.root.path() + "/fuse", library);
      if (!fuse->mounted()) GTEST_SKIP() << "this machine does not let the test mount a FUSE file system";
      lower = fs::path(fuse->path()).parent_path();
    }
    std::optional<OwnOverlay> overlay;
    std::vector<std::string> command = {"/usr/bin/env"};
    if (lower) {
      overlay = OwnOverlay{*lower, own + "/empty", own + "/merged"};
      fs::create_directories(overlay->empty);
      fs::create_directories(overlay->merged);
      command.push_back("LD_PRELOAD=" + overlay->merged + "/libz.so.1");
    }
    const std::string ready = own + "/ready";
    command.push_back(m.installation.main_program);
    for (auto& a : sleeper_saying_when_ready(ready)) command.push_back(std::move(a));
    RunningProgram program("/usr/bin/unshare", in_own_namespaces(overlay, command), {"PATH=/usr/bin:/bin"},
                           {nobody, nobody, {}});
    ASSERT_TRUE(became_ready(ready));
    if (fuse) {
      ASSERT_TRUE(fuse->fall_silent());
    }
    const auto trusted = checked_within_a_minute(program.pin(), m.installation.settings, fuse);
    ASSERT_TRUE(trusted) << "the check looked at a file of the caller's own namespaces";
    EXPECT_FALSE(*trusted);
  }
}

// The caller ended and another process took its id: the pin still names the ended one.
TEST(CallerCheck, AnIdReusedAfterTheCallerEndedIsRefused) {
  CheckedMachine m;
  std::optional<Caller> first;
  pid_t first_pid = 0;
  {
    RunningProgram caller(m.installation.main_program, {"-c", "import time; time.sleep(0.5)"});
    first.emplace(caller.pin());
    first_pid = caller.pid();
    ASSERT_EQ(caller.wait(), 0);
  }
  // Ask the kernel for the same id next; other processes on the machine may take it first, so try a few times.
  std::unique_ptr<RunningProgram> second;
  for (int i = 0; i < 50 && !second; ++i) {
    std::ofstream("/proc/sys/kernel/ns_last_pid") << first_pid - 1;
    auto candidate = std::make_unique<RunningProgram>(m.installation.main_program, std::vector<std::string>{"-c", sleeper});
    if (candidate->pid() == first_pid) second = std::move(candidate);
  }
  if (!second) GTEST_SKIP() << "this machine does not let the test pick the next process id";
  EXPECT_TRUE(caller_is_trusted(second->pin(), m.installation.settings));
  EXPECT_FALSE(caller_is_trusted(*first, m.installation.settings));
}

TEST(CallerCheck, PathsMustBeTheMainProgramInTheServiceFolderInsideTheProgramsRoot) {
  struct Case {
    const char* image;
    const char* own;
    const char* root;
    bool allowed;
  };
  for (const auto& c : {Case{"/opt/varno/varno", "/opt/varno/varno_service", "/opt", true},
                        Case{"/opt/varno/varno", "/opt/varno/varno_service", "/opt///", true},
                        Case{"/opt/a/b/varno", "/opt/a/b/svc", "/opt", true},
                        Case{"/opt/varno/VARNO", "/opt/varno/varno_service", "/opt", false},
                        Case{"/opt/varno/varno", "/opt/Varno/varno_service", "/opt", false},
                        Case{"/opt/varno", "/opt/varno_service", "/opt", false},
                        Case{"/optional/varno", "/optional/varno_service", "/opt", false},
                        Case{"/opt/x/../varno/varno", "/opt/varno/varno_service", "/opt", false},
                        Case{"/opt/./varno/varno", "/opt/./varno/varno_service", "/opt", false},
                        Case{"/opt//varno/varno", "/opt//varno/varno_service", "/opt", false},
                        Case{"opt/varno/varno", "opt/varno/varno_service", "opt", false},
                        Case{"/opt/varno/varno", "/opt/varno/varno_service", "/", false},
                        Case{"/opt/varno/varno", "/opt/varno/varno_service", "", false}}) {
    EXPECT_EQ(path_is_allowed(c.image, c.own, c.root), c.allowed) << c.image << " " << c.own << " " << c.root;
  }
}

}  // namespace
}  // namespace varno::service
