#include "varno/platform/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace varno::platform {
namespace {

// The shell only forks: the program and the folder come to it as positional arguments, never as script text.
// The outer shell ends at once, so the program is adopted by init and nobody here has to reap it.
constexpr const char* run_in_background = R"(folder=$1; shift; ( "$@"; [ -n "$folder" ] && rm -rf -- "$folder" ) &)";

bool is_executable_file(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (name.empty() || name.find('/') != std::string_view::npos || path == nullptr) return std::nullopt;
  std::string_view folders = path;
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry or a relative one would depend on the current folder.
    if (folder.empty() || folder.front() != '/') continue;
    const auto candidate = std::filesystem::path(folder) / name;
    if (is_executable_file(candidate.string())) return candidate;
  }
  return std::nullopt;
}

bool start_detached(const DetachedStart& start) {
  if (start.argv.empty() || !is_executable_file(start.argv.front())) return false;
  std::vector<std::string> args = {"/bin/sh", "-c", run_in_background, "sh",
                                   start.remove_when_done ? start.remove_when_done->string() : std::string()};
  args.insert(args.end(), start.argv.begin(), start.argv.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (start.quiet) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // This program sets broken-pipe signals aside; a set-aside signal stays so across exec, and the program started
  // gets the default every program starts with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int e = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace varno::platform
