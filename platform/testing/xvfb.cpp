#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

namespace varno::platform::test_support {
namespace {

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// This process's environment with DISPLAY naming `display`.
std::vector<std::string> display_environment(const std::string& display) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("DISPLAY=")) continue;
    out.emplace_back(*e);
  }
  out.push_back("DISPLAY=" + display);
  return out;
}

}  // namespace

void end_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have died before the request was made.
  if (getppid() != parent) _exit(1);
}

std::optional<Xvfb> Xvfb::start(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24",
                                         "-nolisten", "tcp", "-noreset"};
  // Made before the fork: the child of a process with threads may not allocate (another thread may have held the
  // allocator's lock at the fork) and only execs.
  auto args = c_argv(argv);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    end_with_parent(parent);
    if (fds[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(fds[1], 3);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number once it accepts clients. On a loaded machine its start has taken more than
  // ten seconds; the limit only ends a wait for a server that never starts. A signal to the test process
  // interrupts the wait without ending it.
  std::string number;
  pollfd p{.fd = fds[0], .events = POLLIN, .revents = 0};
  for (;;) {
    const int ready = poll(&p, 1, 60000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  Xvfb server(pid, ":" + number);
  if (number.empty()) return std::nullopt;
  return server;
}

Xvfb::Xvfb(Xvfb&& o) noexcept : pid_(std::exchange(o.pid_, -1)), name_(std::move(o.name_)) {}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

int Xvfb::run(const std::vector<std::string>& argv, const std::string& input, std::string* output) const {
  int in[2], out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (output && pipe2(out, O_CLOEXEC) != 0) return -1;
  // Made before the fork, as in start().
  auto args = c_argv(argv);
  const std::vector<std::string> environment = display_environment(name_);
  auto env = c_argv(environment);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(in[0], 0);
    // Without an output wanted, stdout is not a pipe: a program that stays in the background (xclip serving its
    // selection) would otherwise hold the pipe open.
    dup2(output ? out[1] : open("/dev/null", O_WRONLY), 1);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  close(in[0]);
  if (output) close(out[1]);
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(in[1]);
  std::string text;
  if (output) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

const char* const pattern_xbm =
    "#define p_width 32\n#define p_height 32\nstatic unsigned char p_bits[] = {\n"
    "0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,\n"
    "0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,\n"
    "0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,\n"
    "0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,\n"
    "0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,\n"
    "0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,\n"
    "0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,\n"
    "0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00,0xff,0xff};\n";
const char* const empty_xbm =
    "#define e_width 8\n#define e_height 8\n#define e_x_hot 0\n#define e_y_hot 0\n"
    "static unsigned char e_bits[] = {\n0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00};\n";

}  // namespace

bool Xvfb::show_flat_desktop() const {
  // The bitmaps go to a folder of this call's own: tests run as processes side by side.
  std::string folder = (std::filesystem::temp_directory_path() / "xvfb-desktop-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  const std::string pattern = folder + "/pattern.xbm";
  const std::string empty = folder + "/empty.xbm";
  std::ofstream(pattern) << pattern_xbm;
  std::ofstream(empty) << empty_xbm;
  const bool shown = run({"xsetroot", "-bitmap", pattern, "-fg", "#4070b0", "-bg", "#d0c0a0"}) == 0 &&
                     run({"xsetroot", "-cursor", empty, empty}) == 0;
  std::filesystem::remove_all(folder);
  return shown;
}

}  // namespace varno::platform::test_support
