// The call layer's own cost, with the UI's half loading a core library by dlopen as the program does:
// - a sync getter (app_version) through the exports and the typed wrapper against a direct C++ call of the same
//   body; the counter `added_ns` is the difference per call, the goal at most 1000 ns;
// - a port call of each mode from the dispatch to the reply decoded on the caller's loop; the counter
//   `median_us` is the goal's figure, at most 25 µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "api_bodies.h"
#include "api_client.h"
#include "calllayer/core_lib.h"
#include "call_loop.h"

namespace {

using namespace varno;
using Clock = std::chrono::steady_clock;

// The caller's loop: replies are queued by the core's threads and run on the benchmark's thread.
test::ReplyLoop& loop() {
  static test::ReplyLoop the_loop;
  return the_loop;
}

bool started() {
  static const bool ok = [] {
    std::optional<std::expected<void, std::string>> done;
    app::CoreLib::get().init({VARNO_BENCH_CORE_PATH, loop().poster()}, [&](auto r) { done = std::move(r); });
    loop().run_until([&] { return done.has_value(); }, bench::reply_limit);
    if (!*done) std::fprintf(stderr, "%s\n", done->error().c_str());
    return done->has_value();
  }();
  return ok;
}

double direct_ns_per_call() {
  constexpr int n = 200000;
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(api::app_version());
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

void BM_SyncGetterDirect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(api::app_version());
}

void BM_SyncGetterThroughCallLayer(benchmark::State& state) {
  if (!started()) return state.SkipWithError("the core did not start");
  const double direct = direct_ns_per_call();
  const auto start = Clock::now();
  for (auto _ : state) {
    auto version = app::appVersion();
    if (!version) return state.SkipWithError(version.error().text.c_str());
    benchmark::DoNotOptimize(version);
  }
  const double through =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["added_ns"] = through - direct;
}

template <class Call>
void port_calls(benchmark::State& state, Call call) {
  if (!started()) return state.SkipWithError("the core did not start");
  std::vector<double> runs_us;
  for (auto _ : state) {
    std::optional<bool> answered;
    const auto start = Clock::now();
    call([&](bool ok) {
      answered = ok;
      runs_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    });
    loop().run_until([&] { return answered.has_value(); }, bench::reply_limit);
    if (!*answered) return state.SkipWithError("a call failed");
    state.SetIterationTime(runs_us.back() / 1e6);
  }
  std::ranges::sort(runs_us);
  state.counters["median_us"] = runs_us[runs_us.size() / 2];
  state.counters["p99_us"] = runs_us[runs_us.size() * 99 / 100];
}

void BM_NormalCall(benchmark::State& state) {
  port_calls(state, [](auto answered) {
    app::unattendedState([answered](app::Outcome<api::UnattendedState, app::NoFailure> r) mutable {
      answered(r.has_value());
    });
  });
}

void BM_AsyncCall(benchmark::State& state) {
  port_calls(state, [](auto answered) {
    app::windowsInstallsFromAfar([answered](app::Outcome<bool, app::NoFailure> r) mutable {
      answered(r.has_value());
    });
  });
}

BENCHMARK(BM_SyncGetterDirect);
BENCHMARK(BM_SyncGetterThroughCallLayer);
BENCHMARK(BM_NormalCall)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AsyncCall)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
