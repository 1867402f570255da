#pragma once
// Processor time read from the kernel's clocks, in seconds: a benchmark's figures count the work done, not the
// time a busy machine kept it waiting.
#include <time.h>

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

}  // namespace varno::bench
