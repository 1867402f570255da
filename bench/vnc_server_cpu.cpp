#include "vnc_server_cpu.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rfb/rfbclient.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "cpu_time.h"
#include "free_port.h"

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

void quiet(const char*, ...) {}

// Counts the updates the viewer has taken in whole, so that the benchmark can see x11vnc answer.
std::atomic<int> updates_taken{0};

void finished_update(rfbClient*) { updates_taken.fetch_add(1); }

// Waits for x11vnc to answer a request for the whole screen, which a server answers at once even when nothing
// changed: proof that it was serving during the window just measured.
bool answers_whole_screen(std::atomic<bool>& ask_whole) {
  const int before = updates_taken.load();
  ask_whole.store(true);
  for (const auto limit = Clock::now() + std::chrono::seconds(10); updates_taken.load() == before;) {
    if (Clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The viewer's client, or nothing while the server does not take it yet.
rfbClient* connect_viewer(std::uint16_t port) {
  rfbClient* client = rfbGetClient(8, 3, 4);
  client->serverHost = strdup("127.0.0.1");
  client->serverPort = port;
  // A server that takes the connection and then says nothing must not hold the benchmark up.
  client->connectTimeout = 5;
  client->readTimeout = 5;
  client->FinishedFrameBufferUpdate = finished_update;
  // rfbInitClient frees the client when it fails.
  return rfbInitClient(client, nullptr, nullptr) ? client : nullptr;
}

}  // namespace

std::expected<double, std::string> x11vnc_core_percent(const std::string& display, std::chrono::seconds settle,
                                                       std::chrono::seconds window) {
  rfbClientLog = rfbClientErr = quiet;
  const std::string port = std::to_string(test::free_port());
  const char* argv[] = {"x11vnc", "-display", display.c_str(), "-rfbport", port.c_str(), "-localhost", "-nopw",
                        "-shared", "-forever", "-norc", "-quiet", nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "x11vnc", &files, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return std::unexpected("x11vnc did not start");

  // Each attempt is bounded by the client's connect and read timeouts.
  rfbClient* client = nullptr;
  for (const auto limit = Clock::now() + std::chrono::seconds(30); !client && Clock::now() < limit;) {
    client = connect_viewer(static_cast<std::uint16_t>(std::stoi(port)));
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!client) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::unexpected("x11vnc did not take the viewer within 30 s");
  }
  std::atomic<bool> stop{false};
  std::atomic<bool> lost{false};
  std::atomic<bool> ask_whole{false};
  std::thread viewer([&] {
    while (!stop.load()) {
      if (ask_whole.exchange(false) &&
          !SendFramebufferUpdateRequest(client, 0, 0, client->width, client->height, FALSE)) {
        lost.store(!stop.load());
        return;
      }
      const int ready = WaitForMessage(client, 100'000);
      if (ready < 0 || (ready > 0 && !HandleRFBServerMessage(client))) {
        lost.store(!stop.load());
        return;
      }
    }
  });
  std::this_thread::sleep_for(settle);
  const double before = process_run_seconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const double used = process_run_seconds(pid) - before;
  const double percent = used / std::chrono::duration<double>(Clock::now() - start).count() * 100;
  const bool answered = !lost.load() && answers_whole_screen(ask_whole);
  // Killed rather than asked to end: x11vnc's stop handler does X and stdio work inside the signal and can stall
  // there for good. The X server frees what it held. Its end also ends any read the viewer is in.
  stop.store(true);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  viewer.join();
  rfbClientCleanup(client);
  if (!answered) return std::unexpected("x11vnc did not answer the viewer after the measurement");
  return percent;
}

}  // namespace varno::bench
