#include "peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "peer_words.h"

extern char** environ;

namespace varno::test::peer {

std::string Answer::failure() const {
  if (ok()) return {};
  if (status == "panic" && !words.empty()) return "panic: " + word_text(words[0]);
  return words.empty() ? status : words[0];
}

const std::string& Answer::word(std::size_t i) const {
  static const std::string missing;
  return i < words.size() ? words[i] : missing;
}

PeerProcess::PeerProcess(const Options& options) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v = *e;
    if (v.starts_with("DISPLAY=") || v.starts_with("HOME=") || v.starts_with("XDG_") ||
        v.starts_with("VARNO_DEBUG_LOG="))
      continue;
    environment.emplace_back(v);
  }
  environment.push_back("DISPLAY=" + options.display);
  environment.push_back("HOME=" + options.home);
  environment.push_back("XDG_DATA_HOME=" + options.home + "/data");
  environment.push_back("XDG_CONFIG_HOME=" + options.home + "/config");
  environment.push_back("XDG_CACHE_HOME=" + options.home + "/cache");
  environment.push_back("XDG_RUNTIME_DIR=" + options.home);
  // Kept for a failing test's message: why a session ended shows there.
  debug_log_path_ = options.home + "/debug.log";
  environment.push_back("VARNO_DEBUG_LOG=" + debug_log_path_);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {VARNO_SHARE_PEER_PATH, options.signalling_url};
  if (options.file_size_limit) {
    args.push_back("--file-size-limit");
    args.push_back(std::to_string(*options.file_size_limit));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int spawned = ::posix_spawn(&pid_, VARNO_SHARE_PEER_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  ready_ = result("0").status == "ready";
}

PeerProcess::~PeerProcess() {
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) {
    // It lets go of its handles and leaves when its input ends, which ends its output; a minute is plenty on a
    // busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool left = false;
    while (!left && std::chrono::steady_clock::now() < deadline) left = !read_some(std::chrono::seconds(1));
    if (!left) {
      ADD_FAILURE() << "a peer program did not leave when its input ended";
      ::kill(pid_, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // A sanitizer's report or a crash while the program lets go of its handles and leaves.
    if (left && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
      ADD_FAILURE() << "a peer program ended badly (status " << status << ")";
  }
  if (output_ >= 0) ::close(output_);
}

std::string PeerProcess::debug_log() const {
  std::ifstream in(debug_log_path_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string PeerProcess::send(const std::string& command) {
  const std::string tag = std::to_string(next_tag_++);
  const std::string line = tag + " " + command + "\n";
  std::size_t done = 0;
  while (input_ >= 0 && done < line.size()) {
    const ssize_t n = ::write(input_, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return tag;
}

bool PeerProcess::read_some(std::chrono::milliseconds wait) {
  if (output_ < 0) return false;
  pollfd p{.fd = output_, .events = POLLIN, .revents = 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(output_, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    auto w = words_of(pending_.substr(0, end));
    pending_.erase(0, end + 1);
    if (w.size() < 2) continue;
    Answer a{w[1], std::vector<std::string>(w.begin() + 2, w.end())};
    answers_[w[0]] = std::move(a);
  }
  return true;
}

Answer PeerProcess::result(const std::string& tag, std::chrono::seconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!answers_.contains(tag)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_some(left)) return {};
  }
  auto answer = std::move(answers_[tag]);
  answers_.erase(tag);
  return answer;
}

void PeerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace varno::test::peer
