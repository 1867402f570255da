#include "share_viewer.h"

#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "api_client.h"
#include "call_loop.h"

namespace varno::bench {

namespace {

using Clock = std::chrono::steady_clock;
using F = api::ShareFailure;

void send_on(int socket, const std::string& line) {
  if (::send(socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("the other benchmark process is gone");
}

std::string receive_on(int socket) {
  char buffer[4096];
  const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
  if (n <= 0) throw std::runtime_error("the other benchmark process is gone");
  return {buffer, static_cast<std::size_t>(n)};
}

// The video exports, bound by name from the loaded core as the main program binds them.
struct VideoExports {
  void (*set_listener)(void (*)(void*), void*) = nullptr;
  bool (*size)(std::uint32_t*, std::uint32_t*) = nullptr;
  bool (*copy)(std::uint8_t*, std::size_t) = nullptr;
};

VideoExports bind_video_exports(const char* library) {
  void* core = ::dlopen(library, RTLD_NOW);
  if (!core) throw std::runtime_error("the core is not loaded");
  VideoExports e;
  e.set_listener = reinterpret_cast<decltype(e.set_listener)>(::dlsym(core, "varno_video_set_listener"));
  e.size = reinterpret_cast<decltype(e.size)>(::dlsym(core, "varno_video_size"));
  e.copy = reinterpret_cast<decltype(e.copy)>(::dlsym(core, "varno_video_copy"));
  if (!e.set_listener || !e.size || !e.copy) throw std::runtime_error("the core has no video exports");
  return e;
}

// Hears every published picture on the thread that published it; while recording, reads the picture's number
// and keeps its age, once per number.
class PictureWatch {
 public:
  PictureWatch(DrawLog& log, VideoExports video) : log_(log), video_(video) {}

  static void heard(void* self) { static_cast<PictureWatch*>(self)->on_picture(); }

  void start_recording() {
    std::lock_guard guard(lock_);
    ages_ms_.clear();
    unread_ = 0;
    recording_ = true;
  }

  LatencyFigures stop_recording() {
    std::lock_guard guard(lock_);
    recording_ = false;
    LatencyFigures f;
    f.samples = static_cast<int>(ages_ms_.size());
    f.unread = unread_;
    if (ages_ms_.empty()) return f;
    std::ranges::sort(ages_ms_);
    f.median_ms = ages_ms_[ages_ms_.size() / 2];
    const auto p95 = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ages_ms_.size()))) - 1;
    f.p95_ms = ages_ms_[std::min(p95, ages_ms_.size() - 1)];
    return f;
  }

  std::uint64_t pictures() {
    std::lock_guard guard(lock_);
    return pictures_;
  }
  Clock::time_point last_picture() {
    std::lock_guard guard(lock_);
    return last_;
  }

  // From now on, the longest time between two published pictures.
  void start_gaps() {
    std::lock_guard guard(lock_);
    gaps_from_ = last_ = Clock::now();
    longest_gap_ = {};
  }

  // The longest gap since start_gaps, counting the time since the last picture as one.
  Clock::duration longest_gap() {
    std::lock_guard guard(lock_);
    return std::max(longest_gap_, Clock::now() - std::max(last_, gaps_from_));
  }

 private:
  void on_picture() {
    const std::int64_t now = steady_ns();
    std::lock_guard guard(lock_);
    ++pictures_;
    const auto at = Clock::now();
    if (last_ >= gaps_from_) longest_gap_ = std::max(longest_gap_, at - last_);
    last_ = at;
    if (!recording_) return;
    std::uint32_t width = 0, height = 0;
    if (!video_.size(&width, &height)) return;
    pixels_.resize(std::size_t{width} * height * 4);
    if (!video_.copy(pixels_.data(), pixels_.size())) return;
    const auto number = read_mark(pixels_.data(), width, height);
    // A picture after an unread one may still show some of that one's blocks, and so read as the picture before.
    const bool after_unread = std::exchange(after_unread_, !number);
    if (!number) {
      ++unread_;
      return;
    }
    // The picture is one of the last few drawn: a number that is not among them was misread.
    const std::uint64_t drawn = log_.pictures_drawn.load();
    std::optional<std::uint64_t> picture;
    for (std::uint64_t back = 1; back <= 4 && back <= drawn && !picture; ++back)
      if ((drawn - back) % marks == *number) picture = drawn - back;
    if (!picture) {
      ++unread_;
      return;
    }
    // Shown already: a picture whose changed blocks the video left as they were.
    if (last_picture_ && *picture <= *last_picture_) return;
    last_picture_ = picture;
    if (after_unread) return;
    const std::int64_t shown = log_.shown_ns[*picture % marks].load();
    ages_ms_.push_back(static_cast<double>(now - shown) / 1e6);
  }

  DrawLog& log_;
  VideoExports video_;
  std::mutex lock_;
  bool recording_ = false;
  std::vector<double> ages_ms_;
  int unread_ = 0;
  bool after_unread_ = false;
  std::optional<std::uint64_t> last_picture_;
  std::uint64_t pictures_ = 0;
  Clock::time_point last_ = Clock::now();
  Clock::time_point gaps_from_ = Clock::time_point::max();
  Clock::duration longest_gap_{};
  std::vector<std::uint8_t> pixels_;
};

api::PeerInfo viewer_me() {
  return api::PeerInfo{.typed_name = "Noy", .kind = "laptop", .os = "Linux", .app_version = "1.0.4",
                       .device_name = "noy-laptop", .photo = {}, .staff_badge = ""};
}

// The viewer's side: answers the commands until told to quit.
void serve(int socket, DrawLog& log, const char* library, const std::string& url) {
  ReplyLoop loop;
  start_core(loop, library, url);
  std::optional<app::JoinHandleImpl> join;
  std::optional<PictureWatch> watch;
  VideoExports video = bind_video_exports(library);
  for (;;) {
    std::istringstream command(receive_on(socket));
    std::string verb;
    command >> verb;
    if (verb == "join") {
      std::string link;
      command >> link;
      join.emplace(must(answer<app::JoinHandleImpl, F>(
                            loop, [&](auto done) { app::startJoin(url, "", "linux", "1.0.4", link, std::move(done)); }),
                        "join"));
      watch.emplace(log, video);
      video.set_listener(&PictureWatch::heard, &*watch);
      (void)must(answer<bool, F>(loop, [&](auto done) { join->requestAccess(viewer_me(), std::move(done)); }),
                 "request access");
      send_on(socket, "joined");
    } else if (verb == "latency") {
      int ms = 0;
      command >> ms;
      watch->start_recording();
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      const auto f = watch->stop_recording();
      send_on(socket, "latency " + std::to_string(f.median_ms) + " " + std::to_string(f.p95_ms) + " " +
                          std::to_string(f.samples) + " " + std::to_string(f.unread));
    } else if (verb == "stats") {
      const auto s = must(join->videoStats(), "video stats");
      send_on(socket, "stats " + std::to_string(s.frames_received) + " " + std::to_string(s.bytes_received) + " " +
                          std::to_string(watch->pictures()));
    } else if (verb == "on_screen") {
      int on = 0;
      command >> on;
      must(answer<void, F>(loop, [&](auto done) { join->setOnScreen(on != 0, std::move(done)); }), "on screen");
      send_on(socket, "ok");
    } else if (verb == "quiet") {
      int quiet_ms = 0, limit_ms = 0;
      command >> quiet_ms >> limit_ms;
      const auto limit = Clock::now() + std::chrono::milliseconds(limit_ms);
      bool quiet = false;
      while (!quiet && Clock::now() < limit) {
        quiet = Clock::now() - watch->last_picture() >= std::chrono::milliseconds(quiet_ms);
        if (!quiet) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      send_on(socket, quiet ? "quiet 1" : "quiet 0");
    } else if (verb == "gap_start") {
      watch->start_gaps();
      send_on(socket, "ok");
    } else if (verb == "gap") {
      const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(watch->longest_gap());
      send_on(socket, "gap " + std::to_string(gap.count()));
    } else if (verb == "quit") {
      video.set_listener(nullptr, nullptr);
      if (join) (void)answer<void, F>(loop, [&](auto done) { join->stop(std::move(done)); });
      join.reset();
      send_on(socket, "bye");
      return;
    } else {
      throw std::runtime_error("unknown command " + verb);
    }
  }
}

}  // namespace

ViewerProcess::ViewerProcess(DrawLog& log, const char* library, const std::string& signalling_url) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(pair[0]);
    int status = 0;
    try {
      serve(pair[1], log, library, signalling_url);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "viewer: %s\n", e.what());
      status = 1;
    }
    app::CoreLib::get().shut_down();
    ::_exit(status);
  }
  ::close(pair[1]);
  socket_ = pair[0];
  if (pid_ < 0) throw std::runtime_error("no viewer process");
}

ViewerProcess::~ViewerProcess() {
  try {
    send("quit");
    (void)reply();
  } catch (const std::exception&) {
  }
  ::close(socket_);
  ::waitpid(pid_, nullptr, 0);
}

void ViewerProcess::send(const std::string& line) { send_on(socket_, line); }
std::string ViewerProcess::reply() { return receive_on(socket_); }

void ViewerProcess::join(const std::string& link) { send("join " + link); }

void ViewerProcess::wait_joined() {
  if (reply() != "joined") throw std::runtime_error("the viewer did not join");
}

LatencyFigures ViewerProcess::latency(std::chrono::milliseconds window) {
  send("latency " + std::to_string(window.count()));
  std::istringstream answer(reply());
  std::string verb;
  LatencyFigures f;
  answer >> verb >> f.median_ms >> f.p95_ms >> f.samples >> f.unread;
  return f;
}

ViewerStats ViewerProcess::stats() {
  send("stats");
  std::istringstream answer(reply());
  std::string verb;
  ViewerStats s;
  answer >> verb >> s.video_frames >> s.video_bytes >> s.pictures;
  return s;
}

void ViewerProcess::set_on_screen(bool on) {
  send(on ? "on_screen 1" : "on_screen 0");
  (void)reply();
}

void ViewerProcess::start_gaps() {
  send("gap_start");
  (void)reply();
}

std::chrono::milliseconds ViewerProcess::longest_gap() {
  send("gap");
  std::istringstream answer(reply());
  std::string verb;
  long long ms = 0;
  answer >> verb >> ms;
  return std::chrono::milliseconds(ms);
}

bool ViewerProcess::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  send("quiet " + std::to_string(quiet.count()) + " " + std::to_string(limit.count()));
  return reply() == "quiet 1";
}

}  // namespace varno::bench
