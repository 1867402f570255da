#pragma once
// The middle value of some runs, which a moment of load on a shared machine does not move.
#include <algorithm>
#include <vector>

namespace varno::bench {

inline double median(std::vector<double> runs) {
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

}  // namespace varno::bench
