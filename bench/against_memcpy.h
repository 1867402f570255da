#pragma once
// Times a piece of work against a plain memcpy of its input (or output), so that figures read the same on any
// machine: the counter x_memcpy is the work's median time over the median time of copying those bytes once. The
// copies take turns with the work, so that both meet the same load on a shared machine, and medians keep a
// moment of load from moving either.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "median.h"
#include "wire/bytes.h"

namespace varno::bench {

// Runs `work` as the benchmark's body (with manual timing) and adds the comparison with copying `copied_bytes`.
template <class Work>
void against_memcpy(benchmark::State& state, std::size_t copied_bytes, Work work) {
  using Clock = std::chrono::steady_clock;
  wire::Bytes from(copied_bytes, 1), to(copied_bytes, 2);
  std::vector<double> runs, copies;
  for (auto _ : state) {
    auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    runs.push_back(s);
    t0 = Clock::now();
    std::memcpy(to.data(), from.data(), copied_bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copies.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  const double copy = median(copies);
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["x_memcpy"] = median(runs) / copy;
}

}  // namespace varno::bench
