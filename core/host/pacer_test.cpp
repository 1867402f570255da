#include "host/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace varno::host {
namespace {

using namespace std::chrono_literals;
using Clock = Pacer::Clock;

// A pacer on an injected clock. With the initial estimate of 1,000,000 bytes a second, one queued byte is one
// microsecond of backlog.
struct PacedLink {
  std::shared_ptr<media::PaceLimit> limit = std::make_shared<media::PaceLimit>();
  std::vector<std::string> lines;
  Clock::time_point start{};
  Clock::time_point now = start;
  Pacer pacer{limit, start};
  std::uint64_t prev = 0;

  PacedLink() {
    limit->install_log_sink([this](std::string_view line) { lines.emplace_back(line); });
  }

  void tick(std::uint64_t queued, std::uint64_t sent, Clock::duration elapsed = 50ms) {
    now += elapsed;
    pacer.on_tick(now, queued, sent, elapsed);
    prev = queued;
  }

  // Lets the link drain to `queued` at exactly the estimated rate, so that the estimate stays where it is.
  void drain_to(std::uint64_t queued) {
    const auto drained = static_cast<std::int64_t>(prev - queued);
    tick(queued, 0, std::chrono::microseconds(drained > 0 ? drained : 50'000));
  }

  std::chrono::milliseconds since_start() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
  }
};

TEST(Pacer, StartsFromAFreshLimit) {
  auto limit = std::make_shared<media::PaceLimit>();
  limit->set_limit(300);
  limit->set_hold(true);
  Pacer pacer(limit, Clock::time_point{});
  EXPECT_EQ(limit->limit(), 1000u);
  EXPECT_FALSE(limit->hold());
  EXPECT_EQ(pacer.backlog(), 0ns);
}

TEST(Pacer, AnEmptyQueueNeverMovesTheEstimate) {
  PacedLink run;
  for (int i = 0; i < 100; ++i) run.tick(0, 60'000);
  EXPECT_EQ(run.pacer.estimate(), 1'000'000.0);
  EXPECT_EQ(run.pacer.scale(), 1.0);
  EXPECT_EQ(run.limit->limit(), 1000u);
  EXPECT_FALSE(run.limit->hold());
}

TEST(Pacer, FirstTickWithAFullQueue) {
  PacedLink run;
  run.tick(1'000'000, 0);
  EXPECT_EQ(run.pacer.backlog(), 1s);
  EXPECT_TRUE(run.limit->hold());
  EXPECT_TRUE(run.pacer.should_drop(false));
  EXPECT_TRUE(run.pacer.should_drop(true));
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "pace backlog 1000000 sent 0 rate_kbps 8000 wait_ms 1000 scale 1.00 hold true",
                           "pace dropped keyframe false", "pace dropped keyframe true"}));
}

TEST(Pacer, ThresholdsOfTheBacklog) {
  struct Case {
    const char* name;
    std::uint64_t queued;  // microseconds of backlog on a fresh pacer
    bool hold;
    bool drop;
  };
  const Case cases[] = {
      {"exactly 150 ms", 150'000, false, false},
      {"just above 150 ms", 150'001, true, false},
      {"exactly 400 ms", 400'000, true, false},
      {"just above 400 ms", 400'001, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacedLink run;
    run.tick(c.queued, 0);
    EXPECT_EQ(run.pacer.backlog(), std::chrono::microseconds(c.queued));
    EXPECT_EQ(run.limit->hold(), c.hold);
    EXPECT_EQ(run.pacer.should_drop(false), c.drop);
  }
}

TEST(Pacer, HoldAndKeyFrameWaitForTheBacklogToFallUnderFiftyMilliseconds) {
  PacedLink run;
  run.tick(1'000'000, 0);
  ASSERT_TRUE(run.pacer.should_drop(true));
  EXPECT_FALSE(run.pacer.keyframe_due());

  run.drain_to(50'000);
  ASSERT_EQ(run.pacer.backlog(), 50ms);
  EXPECT_TRUE(run.limit->hold());
  EXPECT_FALSE(run.pacer.keyframe_due());
  EXPECT_TRUE(run.pacer.should_drop(false)) << "delta frames wait for a key frame";

  run.drain_to(49'999);
  EXPECT_FALSE(run.limit->hold());
  EXPECT_TRUE(run.pacer.keyframe_due());
  EXPECT_FALSE(run.pacer.keyframe_due());

  // The backlog crosses 50 ms again before the key frame comes: no second wish.
  run.tick(80'000, 30'001);
  run.drain_to(10'000);
  EXPECT_FALSE(run.pacer.keyframe_due());

  EXPECT_FALSE(run.pacer.should_drop(true));
  EXPECT_FALSE(run.pacer.should_drop(false));
  EXPECT_EQ(std::ranges::count(run.lines, std::string("pace asked for a keyframe")), 1);
}

// Scale steps on a link that carries 1 MB/s: 200,000 bytes queued is 200 ms of backlog, and a sender that hands
// it 50,000 bytes a tick keeps it exactly that full.
TEST(Pacer, ScaleSteps) {
  struct Phase {
    int ticks;
    std::uint64_t queued, sent;
    std::chrono::milliseconds elapsed = 50ms;
  };
  using Change = std::pair<std::chrono::milliseconds, std::uint32_t>;
  struct Case {
    const char* name;
    std::vector<Phase> phases;
    std::vector<Change> changes;  // (time since start, new limit)
  };
  // Emptying the queue in one slow tick: the link drains below the estimate, so the estimate stays.
  const Phase drain{1, 0, 0, 250ms};
  const Case cases[] = {
      {"congestion lowers the scale every 500 ms down to a tenth",
       {{120, 200'000, 50'000}},
       {{500ms, 700}, {1000ms, 490}, {1500ms, 343}, {2000ms, 240}, {2500ms, 168}, {3000ms, 118}, {3500ms, 100}}},
      {"congestion of 250 ms changes nothing", {{20, 0, 50'000}, {6, 200'000, 50'000}, {20, 0, 50'000}}, {}},
      {"congestion of 300 ms lowers the scale", {{20, 0, 50'000}, {7, 200'000, 50'000}}, {{1350ms, 700}}},
      {"plenty of room doubles the scale after each whole second",
       {{70, 200'000, 50'000}, drain, {100, 0, 1'000}},
       {{500ms, 700}, {1000ms, 490}, {1500ms, 343}, {2000ms, 240}, {2500ms, 168}, {3000ms, 118}, {3500ms, 100},
        {4750ms, 200}, {5750ms, 400}, {6750ms, 800}, {7750ms, 1000}}},
      // 45,000 bytes a tick against the 37,500 that 0.75 of the estimate allows: a factor under 1.15, which
      // counts only from the second whole second, and then as 1.15.
      {"little headroom raises the scale by 15 % every second second",
       {{10, 200'000, 50'000}, drain, {80, 0, 45'000}},
       {{500ms, 700}, {2750ms, 805}, {4750ms, 926}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacedLink run;
    std::vector<Change> changes;
    std::uint32_t limit = run.limit->limit();
    for (const Phase& phase : c.phases)
      for (int i = 0; i < phase.ticks; ++i) {
        run.tick(phase.queued, phase.sent, phase.elapsed);
        if (run.limit->limit() != limit) changes.emplace_back(run.since_start(), limit = run.limit->limit());
      }
    EXPECT_EQ(changes, c.changes);
  }
}

// A pacer is at rest only while a tick that finds nothing queued and nothing sent would change nothing, however
// late it comes: the sender leaves such ticks out.
TEST(Pacer, AtRestOnlyWhileAnEmptyTickWouldChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(PacedLink&)> before;
    bool at_rest;
  };
  // The scale falls at every tenth tick of congestion, the last time at the 70th: a sender that goes on sending
  // after that has sent since the last change.
  const auto congest_and_drain = [](int ticks) {
    return [ticks](PacedLink& run) {
      for (int i = 0; i < ticks; ++i) run.tick(200'000, 50'000);
      run.tick(0, 0, 250ms);
    };
  };
  const auto drop_for_backlog = [](PacedLink& run) {
    run.tick(1'000'000, 0);
    (void)run.pacer.should_drop(true);
    run.drain_to(0);
  };
  const Case cases[] = {
      {"before its first tick", [](PacedLink&) {}, false},
      {"after a tick that found the queue empty", [](PacedLink& run) { run.tick(0, 0); }, true},
      {"after frames sent at full scale that the link took at once",
       [](PacedLink& run) {
         for (int i = 0; i < 3; ++i) run.tick(0, 60'000);
       },
       true},
      {"with bytes still queued", [](PacedLink& run) { run.tick(1'000, 60'000); }, false},
      {"while a lowered scale waits to rise again", congest_and_drain(72), false},
      {"with a lowered scale and nothing sent since it fell", congest_and_drain(70), true},
      {"while a key frame is due", drop_for_backlog, false},
      {"once the key frame was asked for",
       [&](PacedLink& run) {
         drop_for_backlog(run);
         ASSERT_TRUE(run.pacer.keyframe_due());
       },
       true},
  };
  for (const bool logged : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (logged ? ", with a pace log" : ""));
      PacedLink run;
      if (!logged) run.limit->install_log_sink(nullptr);
      c.before(run);
      EXPECT_EQ(run.pacer.at_rest(), c.at_rest && !logged) << "a pace log takes a line at every tick";
      if (!run.pacer.at_rest()) continue;
      const auto limit = run.limit->limit();
      const auto hold = run.limit->hold();
      const auto estimate = run.pacer.estimate();
      run.tick(0, 0, 10s);
      EXPECT_EQ(run.limit->limit(), limit);
      EXPECT_EQ(run.limit->hold(), hold);
      EXPECT_EQ(run.pacer.estimate(), estimate);
      EXPECT_EQ(run.pacer.backlog(), 0ns);
      EXPECT_FALSE(run.pacer.keyframe_due());
      EXPECT_TRUE(run.pacer.at_rest());
    }
  }
}

TEST(Pacer, ResendLinesGoToTheSink) {
  PacedLink run;
  run.pacer.log_resend_skipped(7);
  run.pacer.log_resend(8, 3, 2);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"resend skipped frame 7", "resend frame 8 asked 3 sent 2"}));
}

TEST(Pacer, WithoutASinkNothingIsFormed) {
  media::PaceLimit limit;
  bool formed = false;
  limit.log([&] {
    formed = true;
    return std::string("x");
  });
  EXPECT_FALSE(formed);
}

}  // namespace
}  // namespace varno::host
