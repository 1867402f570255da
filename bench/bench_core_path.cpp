// The share's path from a screen change to a decoded picture taken apart (core_path_stages.h), on a private
// 1920 × 1080 Xvfb with the scene bench_share measures whole in BM_ScreenChangeToViewerPicture: a desktop
// scrolling under the picture's number, a new picture every 70 ms. Each stage's median, and their sum, which
// set against that benchmark's median of the same run leaves what sending, sealing, the link, reassembly and the
// hand-overs between threads take.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core_path_stages.h"
#include "marked_screen.h"
#include "xvfb.h"

namespace varno::bench {
namespace {

using namespace std::chrono_literals;

void BM_CorePathStages(benchmark::State& state) {
  auto x = platform::test_support::Xvfb::start(1920, 1080);
  if (!x) {
    state.SkipWithError("no Xvfb");
    return;
  }
  DrawLog& log = make_shared_draw_log();
  const pid_t drawer = start_marked_drawing(x->name(), log);
  log.scene.store(Scene::scrolling_desktop);
  log.period_ns.store(std::chrono::nanoseconds(70ms).count());
  log.drawing.store(true);
  std::this_thread::sleep_for(1s);
  CorePathStages s;
  for (auto _ : state) s = measure_core_path_stages(x->name(), log, 20s);
  ::kill(drawer, SIGKILL);
  ::waitpid(drawer, nullptr, 0);
  if (s.pictures == 0) {
    state.SkipWithError("the stages could not be measured");
    return;
  }
  state.counters["damage_to_taken_ms"] = s.damage_to_taken;
  state.counters["copy_ms"] = s.copy;
  state.counters["to_nv12_ms"] = s.to_nv12;
  state.counters["changed_blocks_ms"] = s.changed;
  state.counters["encode_ms"] = s.encode;
  state.counters["decode_ms"] = s.decode;
  state.counters["sum_ms"] = s.sum();
  state.counters["pictures"] = s.pictures;
  std::printf("the core's path by stage, 1920x1080, a desktop scrolling under the number, medians over %d pictures: "
              "screen change to picture taken %.2f ms, copy with the pointer %.2f, to NV12 %.2f, changed blocks "
              "%.2f, encode %.2f, decode to RGBA %.2f: %.1f ms in all (bench_share's screen change to viewer "
              "picture less this is sending, sealing, the link, reassembly and the hand-overs between threads)\n",
              s.pictures, s.damage_to_taken, s.copy, s.to_nv12, s.changed, s.encode, s.decode, s.sum());
}

BENCHMARK(BM_CorePathStages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno::bench

BENCHMARK_MAIN();
