// The program from its start to its first frame on screen, on a private X server, and its resident memory once
// it has settled.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "xvfb.h"

namespace {

// The page colour of the light look fills the window's client area once the first frame is shown.
bool first_frame_shown(xcb_connection_t* connection, xcb_window_t root) {
  auto* reply = xcb_get_image_reply(
      connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 10 + 560, 10 + 360, 1, 1, ~0u),
      nullptr);
  if (!reply) return false;
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, xcb_get_image_data(reply), 4);
  free(reply);
  return (pixel & 0xFFFFFF) == 0xF6F8F9;
}

long resident_kilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  auto xvfb = varno::platform::test_support::Xvfb::start(1280, 800);
  if (!xvfb) return state.SkipWithError("no Xvfb");
  xcb_connection_t* connection = xcb_connect(xvfb->name().c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto home = std::filesystem::temp_directory_path() / ("varno-bench-" + std::to_string(getpid()));
  double resident_mb = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(home);
    for (const char* folder : {"config", "data", "run"}) std::filesystem::create_directories(home / folder);
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", xvfb->name().c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
      execl(VARNO_PROGRAM, "varno", nullptr);
      _exit(127);
    }
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
      shown = first_frame_shown(connection, root);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    // Idle: the start-up is over and nothing moves on the page.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    resident_mb = double(resident_kilobytes(pid)) / 1024;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!shown) state.SkipWithError("no first frame within 60 s");
  }
  state.counters["idle_resident_MB"] = resident_mb;
  xcb_disconnect(connection);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
