#include "host/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varno {
namespace {

using namespace std::chrono_literals;
using Clock = Pacer::Clock;

// A pacer on an injected clock. With the initial estimate of 1,000,000 bytes a second, one queued byte is one
// microsecond of backlog.
struct PacedLink {
  std::shared_ptr<PaceLimit> limit = std::make_shared<PaceLimit>();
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
  auto limit = std::make_shared<PaceLimit>();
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

// A link that carries 1 MB/s with 200 ms queued, and a sender that keeps it full.
TEST(Pacer, CongestionLowersTheScaleEveryHalfSecondDownToATenth) {
  PacedLink run;
  std::vector<std::pair<std::chrono::milliseconds, std::uint32_t>> changes;
  std::uint32_t limit = run.limit->limit();
  while (run.since_start() < 6s) {
    run.tick(200'000, 50'000);
    if (run.limit->limit() != limit) changes.emplace_back(run.since_start(), limit = run.limit->limit());
  }
  EXPECT_DOUBLE_EQ(run.pacer.estimate(), 1'000'000.0);
  using P = std::pair<std::chrono::milliseconds, std::uint32_t>;
  EXPECT_EQ(changes, (std::vector<P>{{500ms, 700}, {1000ms, 490}, {1500ms, 343}, {2000ms, 240}, {2500ms, 168},
                                     {3000ms, 118}, {3500ms, 100}}));
  EXPECT_EQ(run.pacer.scale(), 0.1);
}

TEST(Pacer, CongestionMustLastBeforeTheScaleFalls) {
  PacedLink run;
  for (int i = 0; i < 20; ++i) run.tick(0, 50'000);  // one second of a quiet link
  for (int i = 0; i < 5; ++i) run.tick(200'000, 50'000);
  EXPECT_EQ(run.limit->limit(), 1000u) << "congested for only 200 ms";
  run.tick(200'000, 50'000);
  run.tick(200'000, 50'000);
  EXPECT_EQ(run.limit->limit(), 700u) << "congested for 300 ms";
}

struct Recovery {
  PacedLink run;
  std::vector<std::pair<std::chrono::milliseconds, std::uint32_t>> changes;

  // Congests the link until the scale reaches `limit`, then empties the queue in a tick too slow to lift the
  // estimate.
  explicit Recovery(std::uint32_t limit) {
    while (run.limit->limit() > limit) run.tick(200'000, 50'000);
    run.tick(0, 0, 250ms);
    EXPECT_DOUBLE_EQ(run.pacer.estimate(), 1'000'000.0);
  }

  void run_quiet(std::chrono::milliseconds how_long, std::uint64_t sent_per_tick) {
    const auto start = run.since_start();
    std::uint32_t limit = run.limit->limit();
    while (run.since_start() - start < how_long) {
      run.tick(0, sent_per_tick);
      if (run.limit->limit() != limit) changes.emplace_back(run.since_start(), limit = run.limit->limit());
    }
  }
};

TEST(Pacer, PlentyOfRoomDoublesTheScaleEachSecond) {
  Recovery r(100);
  const auto last_change = r.run.since_start() - 250ms;
  r.run_quiet(6s, 1000);
  using P = std::pair<std::chrono::milliseconds, std::uint32_t>;
  // The first step waits for a whole second both since the last change and of quiet.
  const auto first = last_change + 250ms + 1000ms;
  EXPECT_EQ(r.changes, (std::vector<P>{{first, 200}, {first + 1s, 400}, {first + 2s, 800}, {first + 3s, 1000}}));
}

TEST(Pacer, SmallHeadroomRaisesByFifteenPercentFromTheSecondSecond) {
  Recovery r(700);
  const auto quiet_from = r.run.since_start();
  // 900 kB/s sent while 750 kB/s of the estimate may be used: a factor under 1.15, so the first whole quiet
  // second passes without a change and the second one raises the scale by 15 %.
  r.run_quiet(4s, 45'000);
  ASSERT_FALSE(r.changes.empty());
  EXPECT_EQ(r.changes.front().first, quiet_from + 2s);
  EXPECT_EQ(r.changes.front().second, 805u);
}

TEST(Pacer, ResendLinesGoToTheSink) {
  PacedLink run;
  run.pacer.log_resend_skipped(7);
  run.pacer.log_resend(8, 3, 2);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"resend skipped frame 7", "resend frame 8 asked 3 sent 2"}));
}

TEST(Pacer, WithoutASinkNothingIsFormed) {
  PaceLimit limit;
  bool formed = false;
  limit.log([&] {
    formed = true;
    return std::string("x");
  });
  EXPECT_FALSE(formed);
}

}  // namespace
}  // namespace varno
