#include "vnc_server_cpu.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rfb/rfbclient.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "free_port.h"

namespace varno::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds that all threads of a process ran.
std::uint64_t process_run_ns(pid_t pid) {
  std::uint64_t sum = 0;
  std::error_code e;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
    std::ifstream in(task.path() / "schedstat");
    std::uint64_t ns = 0;
    if (in >> ns) sum += ns;
  }
  return sum;
}

void quiet(const char*, ...) {}

// Asks x11vnc to end and kills it when it has not ended after a few seconds: its stop handler does X and stdio
// work inside the signal and can stall there for good, which once held the whole benchmark run up for minutes.
// False when it had to be killed.
bool end_server(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (const auto limit = Clock::now() + std::chrono::seconds(5); ::waitpid(pid, nullptr, WNOHANG) == 0;) {
    if (Clock::now() >= limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    (void)end_server(pid);
    return std::unexpected("x11vnc did not take the viewer within 30 s");
  }
  std::atomic<bool> stop{false};
  std::atomic<bool> lost{false};
  std::thread viewer([&] {
    while (!stop.load()) {
      const int ready = WaitForMessage(client, 100'000);
      if (ready < 0 || (ready > 0 && !HandleRFBServerMessage(client))) {
        lost.store(!stop.load());
        return;
      }
    }
  });
  std::this_thread::sleep_for(settle);
  const std::uint64_t before = process_run_ns(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const double used = static_cast<double>(process_run_ns(pid) - before) * 1e-9;
  const double percent = used / std::chrono::duration<double>(Clock::now() - start).count() * 100;
  const bool answered = !lost.load();
  // The server ends first: its end also ends any read the viewer is in.
  stop.store(true);
  const bool ended = end_server(pid);
  viewer.join();
  rfbClientCleanup(client);
  if (!answered) return std::unexpected("the viewer lost x11vnc during the measurement");
  // A server that had stalled may have stalled during the window too.
  if (!ended) return std::unexpected("x11vnc stalled and was killed");
  return percent;
}

}  // namespace varno::bench
