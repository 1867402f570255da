#pragma once
// The viewer of the share benchmarks, in a process of its own so that the sharer's process time is the
// sharer's alone. It joins through the call layer like the UI, watches every picture the core publishes, and
// answers the benchmark's questions over a socket, one line each way.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "marked_screen.h"

namespace varno::bench {

struct ViewerStats {
  std::uint64_t video_frames = 0;
  std::uint64_t video_bytes = 0;
  std::uint64_t pictures = 0;
};

class ViewerProcess {
 public:
  // Forks the viewer, which loads the core at `library`; call it while this process has one thread only.
  ViewerProcess(DrawLog& log, const char* library, const std::string& signalling_url);
  // Tells the viewer to stop its session and waits for it to end.
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  // Joins by link and asks for access; returns without waiting for the answer.
  void join(const std::string& link);
  // Waits until the access request has been granted.
  void wait_joined();
  // Records the age of every newly published picture for `window`.
  LatencyFigures latency(std::chrono::milliseconds window);
  ViewerStats stats();
  // Tells the sharer that the picture is on screen or not (the sharer pauses its capture while it is not).
  void set_on_screen(bool on);
  // From now on, records the longest time between two published pictures.
  void start_gaps();
  // The longest gap since start_gaps, the time since the last picture included.
  std::chrono::milliseconds longest_gap();
  // Waits until no picture was published for `quiet`; false when that did not happen within `limit`.
  bool wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // The viewer's process, whose processor time the benchmarks read.
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  void send(const std::string& line);
  std::string reply();

  pid_t pid_ = -1;
  int socket_ = -1;
};

}  // namespace varno::bench
