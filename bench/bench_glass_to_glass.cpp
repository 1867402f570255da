// Glass to glass at 1920 × 1080 between two private X displays on this machine, through the programs' own
// windows: from a change drawn on the sharer's display A to the same change on the viewer's display B, read back
// from B's X server as a person in front of B would see it. Ours is two `varno` programs of this build: A shares
// its screen, B joins with A's code and shows A's picture full screen at its own pixels (program_pair.h, set up
// through the windows and not measured). In the same run, then, x11vnc serving A to TigerVNC's viewer shown full
// screen on B (vnc_pair.h), once our programs have ended, so that neither system works while the other is measured.
// - BM_GlassToGlass, BM_VncGlassToGlass: a still desktop on which only a number in the top-left corner changes,
//   every 150 ms (see marked_screen.h); median and 95th percentile over 20 s for each system. Goal: our median
//   at most a quarter of the VNC pair's. Beside ours, its stages: the viewing window's frame as Qt's scene graph
//   times it (program_pair.h), and the rest.
// - BM_GlassToGlassQmlInterpreted: the same with a second pair of programs whose QML runs interpreted
//   (QV4_FORCE_INTERPRETER=1), printed beside the first pair's, which run QML as the program starts it (compiled
//   to machine code by Qt's JIT unless the program turns it off): what the JIT saves on the viewing window's
//   frame.
// - BM_TimeToExactPicture, BM_VncTimeToExactPicture: a page of dense text replaces the still desktop on A; from
//   the page reaching A's screen to the moment B shows it exactly (for ours, the refinement tiles done), compared
//   bit for bit with A's screen over the middle of the screen (exact_picture.h), in two parts: to B's first
//   change, and from there to the exact picture (0 for the VNC pair, whose first change is exact). Goal: ours at
//   most the VNC pair's. Ours cannot be exact before its first change and the 300 ms a block must stay unchanged
//   before the viewer asks for it without loss: beside ours, the time above that floor.
// - BM_MovingWindowBytes, BM_VncMovingWindowBytes: a window moving over a still desktop on A (moving_window.h);
//   the bytes per second each system sends to its viewer over 10 s: ours the video B's program received, as its
//   session details count it, the VNC pair's what x11vnc sent. Goal: ours below the VNC pair's.
// The VNC benchmarks print both systems' figures and whether the goals hold; none fails the run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "exact_picture.h"
#include "marked_screen.h"
#include "moving_window.h"
#include "program_pair.h"
#include "screen_watch.h"
#include "vnc_pair.h"

namespace varno::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto latency_window = 20s;
constexpr auto bytes_window = 10s;
constexpr auto settle = 2s;
constexpr auto sharpening_limit = 30s;
// How long the viewer waits, after a block last changed, before it asks for the block without loss.
constexpr double refine_quiet_ms = 300;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// A drawing process, killed and reaped when it goes.
class Drawing {
 public:
  explicit Drawing(pid_t pid) : pid_(pid) {}
  ~Drawing() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

 private:
  pid_t pid_;
};

struct Rig {
  ProgramPair& pair;
  DrawLog& log;
  // The drawing process on the pair's sharer display.
  std::optional<Drawing>& drawer;
  PicturePlace picture;
  // Ours, kept for the VNC benchmarks to print beside theirs.
  LatencyFigures our_latency;
  SharpeningFigures our_sharpening;
  double our_bytes_per_s = 0;
};
Rig* rig = nullptr;

// The number changing every 150 ms on the still desktop, as the viewer's screen shows it with the picture's
// corner at `place`.
LatencyFigures glass_to_glass(PicturePlace place, const std::string& viewer_display) {
  rig->log.scene.store(Scene::number_only);
  rig->log.period_ns.store(std::chrono::nanoseconds(150ms).count());
  rig->log.drawing.store(true);
  ScreenWatch watch(rig->log, viewer_display, place.x, place.y);
  LatencyFigures f;
  if (watch.wait_showing(30s)) {
    std::this_thread::sleep_for(settle);
    f = watch.measure(latency_window);
  }
  rig->log.drawing.store(false);
  return f;
}

std::string figures(const LatencyFigures& f) {
  if (f.samples == 0) return "did not run";
  char text[160];
  std::snprintf(text, sizeof text, "median %.1f ms, p95 %.1f ms over %d changes", f.median_ms, f.p95_ms, f.samples);
  return text;
}

void latency_counters(benchmark::State& state, const LatencyFigures& f) {
  state.counters["median_ms"] = f.median_ms;
  state.counters["p95_ms"] = f.p95_ms;
  state.counters["changes"] = f.samples;
}

// Glass to glass through the pair's windows, with the viewing window's frames meanwhile.
LatencyFigures glass_to_glass(ProgramPair& pair, PicturePlace place, WindowFrames& frames) {
  (void)pair.window_frames();
  const LatencyFigures f = glass_to_glass(place, pair.viewer_display());
  frames = pair.window_frames();
  return f;
}

double frame_ms(const WindowFrames& f) { return f.sync_ms + f.render_ms + f.swap_ms; }

WindowFrames our_frames;

void BM_GlassToGlass(benchmark::State& state) {
  WindowFrames frames;
  for (auto _ : state) rig->our_latency = glass_to_glass(rig->pair, rig->picture, frames);
  our_frames = frames;
  latency_counters(state, rig->our_latency);
  state.counters["window_sync_ms"] = frames.sync_ms;
  state.counters["window_render_ms"] = frames.render_ms;
  state.counters["window_swap_ms"] = frames.swap_ms;
  const double window_ms = frame_ms(frames);
  std::printf("glass to glass through the programs' windows, 1920x1080, a number changing on a still desktop: %s\n"
              "  stages: the viewing window's frame %.1f ms (taking the picture into the scene %.1f, painting %.1f, "
              "handing it to the X server %.1f; means over %d frames); the rest of the median, %.1f ms, is the "
              "sharer's capture to the viewer's published picture (the core's path) and the hand-over to the "
              "window's thread\n",
              figures(rig->our_latency).c_str(), window_ms, frames.sync_ms, frames.render_ms, frames.swap_ms,
              frames.frames, rig->our_latency.median_ms - window_ms);
}

// The page of text replacing the still desktop, once B shows that desktop with its number.
SharpeningFigures time_to_exact(PicturePlace place) {
  rig->log.scene.store(Scene::number_only);
  rig->log.period_ns.store(std::chrono::nanoseconds(150ms).count());
  rig->log.drawing.store(true);
  ScreenWatch watch(rig->log, rig->pair.viewer_display(), place.x, place.y);
  SharpeningFigures f;
  if (watch.wait_showing(30s)) {
    std::this_thread::sleep_for(settle);
    PictureCompare compare(rig->pair.sharer_display(), rig->pair.viewer_display(), place);
    f = compare.time_to_exact(rig->log, sharpening_limit);
  }
  rig->log.drawing.store(false);
  rig->log.scene.store(Scene::number_only);
  return f;
}

std::string figures(const SharpeningFigures& f) {
  if (f.first_ms < 0) return "showed no change";
  char text[260];
  if (f.exact_ms >= 0)
    std::snprintf(text, sizeof text, "first change %.0f ms after the page, exact %.0f ms after that", f.first_ms,
                  f.exact_ms);
  else
    std::snprintf(text, sizeof text,
                  "first change %.0f ms after the page, not exact within %lld s (last change %.0f ms after the "
                  "first, %zu pixels still differing, within %d,%d to %d,%d)",
                  f.first_ms, static_cast<long long>(sharpening_limit.count()), f.last_change_ms, f.differing_pixels,
                  f.differing_left, f.differing_top, f.differing_right, f.differing_bottom);
  return text;
}

// From the page reaching the sharer's screen to the viewer's exact picture; negative when it was never exact.
double page_to_exact_ms(const SharpeningFigures& f) {
  return f.first_ms >= 0 && f.exact_ms >= 0 ? f.first_ms + f.exact_ms : -1;
}

// How much of ours lies above what the refinement's quiet time allows at best: the first change, then 300 ms.
double above_floor_ms(const SharpeningFigures& f) {
  return f.exact_ms >= 0 ? f.exact_ms - refine_quiet_ms : -1;
}

void sharpening_counters(benchmark::State& state, const SharpeningFigures& f) {
  state.counters["page_to_exact_ms"] = page_to_exact_ms(f);
  state.counters["first_change_ms"] = f.first_ms;
  state.counters["first_change_to_exact_ms"] = f.exact_ms;
  state.counters["differing_pixels"] = static_cast<double>(f.differing_pixels);
}

void BM_TimeToExactPicture(benchmark::State& state) {
  for (auto _ : state) rig->our_sharpening = time_to_exact(rig->picture);
  sharpening_counters(state, rig->our_sharpening);
  state.counters["above_floor_ms"] = above_floor_ms(rig->our_sharpening);
  std::printf("a page of dense text through the programs' windows: page to exact %.0f ms (%s)\n",
              page_to_exact_ms(rig->our_sharpening), figures(rig->our_sharpening).c_str());
}

void BM_MovingWindowBytes(benchmark::State& state) {
  const Drawing mover(start_moving_window(rig->pair.sharer_display()));
  for (auto _ : state) {
    std::this_thread::sleep_for(settle);
    // Each reading is taken when the program's count changes, so the time between them is the counted time.
    const std::uint64_t before = rig->pair.received_bytes();
    const auto start = Clock::now();
    std::this_thread::sleep_for(bytes_window);
    const std::uint64_t after = rig->pair.received_bytes();
    rig->our_bytes_per_s =
        static_cast<double>(after - before) / std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["bytes_per_s"] = rig->our_bytes_per_s;
  std::printf("a window moving over a still desktop, through the programs: %.0f bytes per second\n",
              rig->our_bytes_per_s);
}

// A second pair whose programs run QML interpreted, on displays of its own, while the first pair's programs are
// ended and its drawing waits; the first pair's displays are drawn on again afterwards.
void BM_GlassToGlassQmlInterpreted(benchmark::State& state) {
  rig->pair.end_programs();
  rig->drawer.reset();
  LatencyFigures interpreted;
  WindowFrames frames;
  for (auto _ : state) {
    ProgramPair pair(VARNO_VIEWING_PAIR, VARNO_BUILD_FOLDER, {"QV4_FORCE_INTERPRETER=1"});
    const Drawing drawer(start_marked_drawing(pair.sharer_display(), rig->log));
    rig->log.scene.store(Scene::number_only);
    rig->log.period_ns.store(std::chrono::nanoseconds(150ms).count());
    rig->log.drawing.store(true);
    const PicturePlace picture = pair.view();
    rig->log.drawing.store(false);
    interpreted = glass_to_glass(pair, picture, frames);
  }
  rig->drawer.emplace(start_marked_drawing(rig->pair.sharer_display(), rig->log));
  latency_counters(state, interpreted);
  state.counters["window_frame_ms"] = frame_ms(frames);
  state.counters["jit_window_frame_ms"] = frame_ms(our_frames);
  std::printf("the viewing window's frame with QML as the program starts it (Qt's JIT unless the program turns it "
              "off): %.1f ms (sync %.1f, render %.1f, swap %.1f) over %d frames, glass to glass %s; with QML "
              "interpreted (QV4_FORCE_INTERPRETER=1): %.1f ms (sync %.1f, render %.1f, swap %.1f) over %d frames, "
              "glass to glass %s\n",
              frame_ms(our_frames), our_frames.sync_ms, our_frames.render_ms, our_frames.swap_ms, our_frames.frames,
              figures(rig->our_latency).c_str(), frame_ms(frames), frames.sync_ms, frames.render_ms,
              frames.swap_ms, frames.frames, figures(interpreted).c_str());
}

void BM_VncGlassToGlass(benchmark::State& state) {
  rig->pair.end_programs();
  LatencyFigures theirs;
  for (auto _ : state) {
    VncPair vnc(rig->pair.sharer_display(), rig->pair.viewer_display());
    if (vnc.started()) theirs = glass_to_glass(PicturePlace{}, rig->pair.viewer_display());
  }
  latency_counters(state, theirs);
  const LatencyFigures& ours = rig->our_latency;
  const double ratio = theirs.median_ms > 0 ? ours.median_ms / theirs.median_ms : 0;
  state.counters["median_ratio"] = ratio;
  const bool met = ours.samples > 0 && theirs.samples > 0 && ratio <= 0.25;
  std::printf("glass to glass, 1920x1080, a number changing on a still desktop: ours %s; x11vnc to TigerVNC's "
              "viewer %s; median ratio %.2f (goal at most 0.25: %s)\n",
              figures(ours).c_str(), figures(theirs).c_str(), ratio, verdict(met));
}

void BM_VncTimeToExactPicture(benchmark::State& state) {
  rig->pair.end_programs();
  SharpeningFigures theirs;
  for (auto _ : state) {
    VncPair vnc(rig->pair.sharer_display(), rig->pair.viewer_display());
    if (vnc.started()) theirs = time_to_exact(PicturePlace{});
  }
  sharpening_counters(state, theirs);
  const SharpeningFigures& ours = rig->our_sharpening;
  const double our_total = page_to_exact_ms(ours), their_total = page_to_exact_ms(theirs);
  const bool met = our_total >= 0 && (their_total < 0 || our_total <= their_total);
  char ratio[48] = "no ratio";
  if (our_total >= 0 && their_total > 0) std::snprintf(ratio, sizeof ratio, "%.2f times", our_total / their_total);
  std::printf("a page of dense text, from the sharer's screen to the viewer's exact picture: ours %.0f ms, x11vnc "
              "to TigerVNC's viewer %.0f ms: ours %s theirs (goal: at most the VNC pair's: %s)\n"
              "  ours: %s; %.0f ms of it above the floor of the first change and %.0f ms of quiet before "
              "refinement\n"
              "  x11vnc to TigerVNC's viewer: %s\n",
              our_total, their_total, ratio, verdict(met), figures(ours).c_str(), above_floor_ms(ours),
              refine_quiet_ms, figures(theirs).c_str());
}

void BM_VncMovingWindowBytes(benchmark::State& state) {
  rig->pair.end_programs();
  const Drawing mover(start_moving_window(rig->pair.sharer_display()));
  double theirs = 0;
  for (auto _ : state) {
    VncPair vnc(rig->pair.sharer_display(), rig->pair.viewer_display());
    if (!vnc.started()) continue;
    std::this_thread::sleep_for(settle);
    const std::uint64_t sent = vnc.server_bytes();
    const auto start = Clock::now();
    std::this_thread::sleep_for(bytes_window);
    theirs = static_cast<double>(vnc.server_bytes() - sent) /
             std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["bytes_per_s"] = theirs;
  const double ours = rig->our_bytes_per_s;
  std::printf("a window moving over a still desktop: ours %.0f bytes per second, x11vnc to TigerVNC's viewer %.0f "
              "(goal: ours below the VNC pair's: %s)\n",
              ours, theirs, verdict(ours > 0 && theirs > 0 && ours < theirs));
}

BENCHMARK(BM_GlassToGlass)->Iterations(1)->Unit(benchmark::kMillisecond);
// Before the moving window: reading B's received bytes leaves its session details over the picture.
BENCHMARK(BM_TimeToExactPicture)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingWindowBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassToGlassQmlInterpreted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VncGlassToGlass)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VncTimeToExactPicture)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VncMovingWindowBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ProgramPair pair(VARNO_VIEWING_PAIR, VARNO_BUILD_FOLDER);
  DrawLog& log = make_shared_draw_log();
  std::optional<Drawing> drawer;
  drawer.emplace(start_marked_drawing(pair.sharer_display(), log));
  // A shares the still desktop with its number.
  log.scene.store(Scene::number_only);
  log.period_ns.store(std::chrono::nanoseconds(150ms).count());
  log.drawing.store(true);
  const PicturePlace picture = pair.view();
  log.drawing.store(false);
  Rig running{pair, log, drawer, picture, {}, {}, 0};
  rig = &running;
  benchmark::RunSpecifiedBenchmarks();
  rig = nullptr;
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace varno::bench

int main(int argc, char** argv) {
  try {
    return varno::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
