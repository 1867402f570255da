#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "viewer/activity_notes.h"

namespace varno::app {
namespace {

using std::chrono::milliseconds;

// Notes at these times since the first reach the core only where 5 s have run since the last one that did.
TEST(ActivityNotes, ReachTheCoreAtMostOnceEveryFiveSeconds) {
  struct Case {
    const char* name;
    std::vector<int> at_ms;
    int reached;
  };
  const Case cases[] = {
      {"the first at once", {0}, 1},
      {"ten within a second", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}, 1},
      {"one just short of 5 s", {0, 4999}, 1},
      {"one at 5 s", {0, 5000}, 2},
      {"a steady stream every 400 ms for 12 s", {}, 3},
      {"the gap counts from the last that reached, not the last made", {0, 4000, 5000, 9000, 10000}, 3},
  };
  for (const Case& c : cases) {
    std::vector<int> times = c.at_ms;
    if (times.empty())
      for (int t = 0; t < 12000; t += 400) times.push_back(t);
    std::chrono::steady_clock::time_point now{};
    int reached = 0;
    ActivityNotes notes([&] { ++reached; }, [&] { return now; });
    for (const int t : times) {
      now = std::chrono::steady_clock::time_point{} + milliseconds(t);
      notes.note();
    }
    EXPECT_EQ(reached, c.reached) << c.name;
  }
}

}  // namespace
}  // namespace varno::app
