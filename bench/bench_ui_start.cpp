// From a program's start to its first frame on screen, on a private X server, and its resident memory at that
// first frame and after 5 s of idling: the main program with the renderer it picks itself (Qt's software renderer
// on this X server, which offers no hardware OpenGL), and beside it a bare Qt Quick window of our own
// (bare_quick_window.cpp) drawn by the same software renderer, started the same way in the same run. Like is set
// against like: the main program's median start over the bare window's is the start ratio, goal at most 2, and
// its idle resident memory over the bare window's the memory ratio, goal at most 2. What OpenGL costs shows
// beside them: the bare window and the main program each made to draw through it, and the resident part of the
// driver's libraries (Mesa's software rasteriser and the LLVM it compiles shaders with).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace {

// The first frame fills the window's client area with the page colour of the light look, which stays bare near
// its top left corner on every page; the screen is black until then. Without a window manager the bare window is
// at 0,0 and the main program's at 10,10: the point lies inside both.
bool first_frame_shown(xcb_connection_t* connection, xcb_window_t root) {
  auto* reply = xcb_get_image_reply(
      connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 30, 30, 1, 1, ~0u), nullptr);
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

bool opengl_driver_file(std::string_view path) {
  return path.find("/dri/") != std::string_view::npos || path.find("libLLVM") != std::string_view::npos ||
         path.find("libgallium") != std::string_view::npos || path.find("libGLX_mesa") != std::string_view::npos ||
         path.find("libglapi") != std::string_view::npos;
}

// The resident kilobytes of the OpenGL driver's libraries mapped into the process.
long driver_resident_kilobytes(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/smaps");
  long total = 0;
  bool driver = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      const auto slash = line.find('/');
      driver = slash != std::string::npos && opengl_driver_file(std::string_view(line).substr(slash));
    } else if (driver && line.rfind("Rss:", 0) == 0) {
      total += std::stol(line.substr(4));
    }
  }
  return total;
}

// Median start in milliseconds, the median resident memory in MB at the first frame and after idling, and of the
// idle memory the part in the OpenGL driver's libraries.
struct Figures {
  double start_ms = 0;
  double start_mb = 0;
  double resident_mb = 0;
  double driver_mb = 0;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}
Figures bare_opengl, bare, ours_opengl;

// With `variable` null the program picks its renderer itself; otherwise the environment variable picks it.
Figures start_to_first_frame(benchmark::State& state, const char* program, const char* variable = nullptr,
                             const char* value = nullptr) {
  auto xvfb = varno::platform::test_support::Xvfb::start(1280, 800);
  if (!xvfb) {
    state.SkipWithError("no Xvfb");
    return {};
  }
  xcb_connection_t* connection = xcb_connect(xvfb->name().c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto home = std::filesystem::temp_directory_path() / ("varno-bench-" + std::to_string(getpid()));
  std::vector<double> starts_ms, start_mb, idle_mb, driver_mb;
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
      if (variable) setenv(variable, value, 1);
      execl(program, program, nullptr);
      _exit(127);
    }
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
      shown = first_frame_shown(connection, root);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    start_mb.push_back(double(resident_kilobytes(pid)) / 1024);
    state.SetIterationTime(took.count());
    starts_ms.push_back(took.count() * 1000);
    // Idle: the start-up is over and nothing moves on the page.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    idle_mb.push_back(double(resident_kilobytes(pid)) / 1024);
    driver_mb.push_back(double(driver_resident_kilobytes(pid)) / 1024);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!shown) state.SkipWithError("no first frame within 60 s");
  }
  const Figures f{median(starts_ms), median(start_mb), median(idle_mb), median(driver_mb)};
  state.counters["median_start_ms"] = f.start_ms;
  state.counters["first_frame_resident_MB"] = f.start_mb;
  state.counters["idle_resident_MB"] = f.resident_mb;
  state.counters["idle_opengl_driver_MB"] = f.driver_mb;
  xcb_disconnect(connection);
  std::filesystem::remove_all(home);
  return f;
}

void BM_BareQuickWindowOpenGL(benchmark::State& state) {
  bare_opengl = start_to_first_frame(state, BARE_QUICK_WINDOW, "QSG_RHI_BACKEND", "opengl");
}

void BM_BareQuickWindow(benchmark::State& state) {
  bare = start_to_first_frame(state, BARE_QUICK_WINDOW, "QT_QUICK_BACKEND", "software");
}

void BM_StartToFirstFrameOpenGL(benchmark::State& state) {
  ours_opengl = start_to_first_frame(state, VARNO_PROGRAM, "QSG_RHI_BACKEND", "opengl");
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const Figures ours = start_to_first_frame(state, VARNO_PROGRAM);
  if (bare.start_ms <= 0) return;
  const double ratio = ours.start_ms / bare.start_ms;
  const double memory_ratio = ours.resident_mb / bare.resident_mb;
  state.counters["start_ratio"] = ratio;
  state.counters["first_frame_memory_ratio"] = ours.start_mb / bare.start_mb;
  state.counters["idle_memory_ratio"] = memory_ratio;
  std::printf("start to first frame: %.0f ms, bare Qt Quick window with the same software renderer %.0f ms: ratio "
              "%.2f (goal at most 2: %s)\n"
              "resident memory at the first frame: %.1f MB, bare window %.1f MB: ratio %.2f\n"
              "resident memory after idling 5 s: %.1f MB, bare window %.1f MB: ratio %.2f (goal at most 2: %s)\n"
              "through OpenGL: the program starts in %.0f ms and keeps %.1f MB idle (%.1f MB in the driver's "
              "libraries), the bare window %.0f ms and %.1f MB (%.1f MB in the driver's libraries)\n",
              ours.start_ms, bare.start_ms, ratio, ratio <= 2 ? "met" : "MISSED", ours.start_mb, bare.start_mb,
              ours.start_mb / bare.start_mb, ours.resident_mb, bare.resident_mb, memory_ratio,
              memory_ratio <= 2 ? "met" : "MISSED", ours_opengl.start_ms, ours_opengl.resident_mb,
              ours_opengl.driver_mb, bare_opengl.start_ms, bare_opengl.resident_mb, bare_opengl.driver_mb);
}

BENCHMARK(BM_BareQuickWindowOpenGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareQuickWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartToFirstFrameOpenGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
