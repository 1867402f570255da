#pragma once
// Times a piece of work against a plain memcpy of its input, so that figures read the same on any machine:
// the counter x_memcpy is the work's mean time over the median time of copying the input once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "wire/bytes.h"

namespace varno::bench {

// The median time of copying `bytes` bytes from one warm buffer to another.
inline double memcpy_seconds(std::size_t bytes) {
  using Clock = std::chrono::steady_clock;
  Bytes from(bytes, 1), to(bytes, 2);
  std::vector<double> runs;
  for (int i = 0; i < 201; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

// Runs `work` as the benchmark's body (with manual timing) and adds the memcpy comparison.
template <class Work>
void against_memcpy(benchmark::State& state, std::size_t input_bytes, Work work) {
  using Clock = std::chrono::steady_clock;
  double spent = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    spent += s;
  }
  const double copy = memcpy_seconds(input_bytes);
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["x_memcpy"] = spent / static_cast<double>(state.iterations()) / copy;
}

}  // namespace varno::bench
