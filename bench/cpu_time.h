#pragma once
// Processor time read from the kernel's clocks, in seconds: a benchmark's figures count the work done, not the
// time a busy machine kept it waiting.
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace varno::bench {

inline double cpu_clock_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The calling thread's processor time.
inline double thread_cpu_seconds() { return cpu_clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

// The whole process's processor time, every thread counted.
inline double process_cpu_seconds() { return cpu_clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The seconds that all threads of another process ran, from the scheduler's own count.
inline double process_run_seconds(pid_t pid) {
  std::uint64_t sum = 0;
  std::error_code e;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
    std::ifstream in(task.path() / "schedstat");
    std::uint64_t ns = 0;
    if (in >> ns) sum += ns;
  }
  return static_cast<double>(sum) * 1e-9;
}

}  // namespace varno::bench
