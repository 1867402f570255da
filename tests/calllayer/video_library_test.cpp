// The video codec libraries reach a process that loads libvarno_bridge.so only once a session starts its video:
// loading the core, registering a share and joining it map none of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "share_flow_support.h"

// The loaded core's runtime threads are still running at exit with dynamic TLS of the library, which
// LeakSanitizer's tracer cannot walk on this glibc (it crashes); leaks are therefore not checked in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace varno::app {
namespace {

using test_share::Pending;
using F = api::ShareFailure;

using VideoLibraries = test_share::ShareFlowFixture;

// Whether a file whose name starts with `name` is mapped into this process.
bool mapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash != std::string::npos && std::string_view(line).substr(slash + 1).starts_with(name)) return true;
  }
  return false;
}

TEST_F(VideoLibraries, AreLoadedWhenTheSessionsVideoStartsAndNotBefore) {
  auto a = asked();
  for (const char* library : {"libavcodec.so", "libavutil.so", "libx264.so"})
    EXPECT_FALSE(mapped(library)) << library << " is mapped before any session has video";

  approve(a);
  Pending<void, F> first_frame;
  a.share.waitForFirstFrame(first_frame.done());
  ASSERT_TRUE(first_frame.get(loop_));
  for (const char* library : {"libavcodec.so", "libavutil.so", "libx264.so"})
    EXPECT_TRUE(mapped(library)) << library << " is not mapped though the session shows video";

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

}  // namespace
}  // namespace varno::app
