#pragma once
// A peer program (share_peer) run by a test: its own process on its own X display, driven by tagged command
// lines; answers are collected by tag, so waits may stay open while other commands run.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varno::test::peer {

// One answer: "ok" with its words, "fail" with the failure's name, "panic" with the core's fault text, or
// "none" when the program did not answer in time or is gone.
struct Answer {
  std::string status = "none";
  std::vector<std::string> words;

  [[nodiscard]] bool ok() const { return status == "ok"; }
  // The failure's name, the panic's text, or "" for a success.
  [[nodiscard]] std::string failure() const;
  [[nodiscard]] const std::string& word(std::size_t i) const;
};

class PeerProcess {
 public:
  struct Options {
    std::string display;
    std::string signalling_url;
    // The process's own files (its settings and keys) go here.
    std::string home;
    // Writes past this many bytes fail, as on a full disk.
    std::optional<std::uint64_t> file_size_limit;
  };

  // Starts the program and waits until its core has started; ok() tells whether it did.
  explicit PeerProcess(const Options& options);
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  // Ends its input, which makes it let go of its handles and leave; kills it when it does not.
  ~PeerProcess();

  [[nodiscard]] bool ok() const { return ready_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // What its core wrote to its debug log, which lies in its home.
  [[nodiscard]] std::string debug_log() const;

  // Sends a command and returns its tag.
  std::string send(const std::string& command);
  // The answer to the command with this tag, waiting for it up to `wait`.
  Answer result(const std::string& tag, std::chrono::seconds wait = std::chrono::seconds(90));
  Answer call(const std::string& command, std::chrono::seconds wait = std::chrono::seconds(90)) {
    return result(send(command), wait);
  }
  // SIGKILL, as a crash or a power cut would end it.
  void kill();

 private:
  // Reads what is there, waiting up to `wait` for something; false at the end of its output.
  bool read_some(std::chrono::milliseconds wait);

  std::string debug_log_path_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool ready_ = false;
  int next_tag_ = 1;
  std::string pending_;
  std::map<std::string, Answer> answers_;
};

}  // namespace varno::test::peer
