#include "program_pair.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace varno::bench {

ProgramPair::ProgramPair(const std::string& driver, const std::string& build_folder,
                         const std::vector<std::string>& environment) {
  // A driver that failed is told by its closed pipe, not by a signal that ends the benchmark.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipe to the driver");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("no pipe from the driver");
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, in[0], 0);
  // The driver answers on descriptor 3; what it and its programs write to stdout goes with their errors.
  posix_spawn_file_actions_adddup2(&files, out[1], 3);
  posix_spawn_file_actions_adddup2(&files, 2, 1);
  // An entry of `environment` takes the place of the same variable's.
  auto given = [&environment](std::string_view entry) {
    const auto name = entry.substr(0, entry.find('=') + 1);
    for (const auto& e : environment)
      if (std::string_view(e).starts_with(name)) return true;
    return false;
  };
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 16) != "VARNO_BUILD_DIR=" && !given(*e)) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), environment.begin(), environment.end());
  env_text.push_back("VARNO_BUILD_DIR=" + build_folder);
  env_text.push_back("PYTHONDONTWRITEBYTECODE=1");
  // Qt's scene graph then writes, for every frame the programs' windows draw, how long each of its steps took.
  env_text.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true");
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string python = "/usr/bin/python3", script = driver;
  char* argv[] = {python.data(), script.data(), nullptr};
  const int failed = posix_spawn(&pid_, argv[0], &files, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&files);
  ::close(in[0]);
  ::close(out[1]);
  to_driver_ = in[1];
  from_driver_ = out[0];
  if (failed != 0) {
    pid_ = -1;
    ::close(to_driver_);
    ::close(from_driver_);
    throw std::runtime_error("the driver cannot be started");
  }
  try {
    std::istringstream displays(reply());
    std::string word;
    displays >> word >> sharer_display_ >> viewer_display_;
    if (word != "displays" || viewer_display_.empty()) throw std::runtime_error("the driver gave no displays");
  } catch (...) {
    stop_driver();
    throw;
  }
}

ProgramPair::~ProgramPair() { stop_driver(); }

void ProgramPair::stop_driver() {
  if (pid_ <= 0) return;
  // Its input closed, the driver ends everything it started.
  ::close(to_driver_);
  ::close(from_driver_);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

PicturePlace ProgramPair::view() {
  std::istringstream answer(ask("view"));
  std::string word;
  PicturePlace place;
  answer >> word >> place.x >> place.y;
  if (word != "picture") throw std::runtime_error("the viewer shows no picture");
  return place;
}

std::uint64_t ProgramPair::received_bytes() {
  std::istringstream answer(ask("received"));
  std::string word;
  std::uint64_t kilobytes = 0;
  answer >> word >> kilobytes;
  if (word != "received") throw std::runtime_error("the viewer's received bytes cannot be read");
  return kilobytes * 1024;
}

WindowFrames ProgramPair::window_frames() {
  std::istringstream answer(ask("frames"));
  std::string word;
  WindowFrames f;
  answer >> word >> f.frames >> f.sync_ms >> f.render_ms >> f.swap_ms;
  if (word != "frames") throw std::runtime_error("the viewer's frame times cannot be read");
  return f;
}

void ProgramPair::end_programs() {
  if (!programs_running_) return;
  if (ask("end") != "ended") throw std::runtime_error("the programs did not end");
  programs_running_ = false;
}

std::string ProgramPair::ask(const std::string& command) {
  const std::string line = command + "\n";
  if (::write(to_driver_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("the driver is gone");
  return reply();
}

std::string ProgramPair::reply() {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[256];
    const ssize_t n = ::read(from_driver_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the driver ended; its errors are above");
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace varno::bench
