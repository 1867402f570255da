#include "session/relay_latency/latency_cache.h"

#include <gtest/gtest.h>

namespace varno::relay_latency {
namespace {

using namespace std::chrono_literals;

TEST(LatencyCache, KeyJoinsIdAddressAndUrlWithSpaces) {
  EXPECT_EQ(LatencyCache::key("eu-1", "relay.example:3478", "wss://relay.example/"),
            "eu-1 relay.example:3478 wss://relay.example/");
}

TEST(LatencyCache, AnEntryIsFreshForWhole599SecondsAndThenReplaced) {
  LatencyCache cache;
  const auto t0 = LatencyCache::Clock::time_point() + 1h;
  const std::string key = LatencyCache::key("eu-1", "a:1", "wss://a/");
  EXPECT_FALSE(cache.fresh(key, t0).has_value());
  cache.store(key, t0, 42);
  EXPECT_EQ(cache.fresh(key, t0), 42u);
  EXPECT_EQ(cache.fresh(key, t0 + 599s + 999ms), 42u);
  EXPECT_FALSE(cache.fresh(key, t0 + 600s).has_value());
  // Looking does not refresh; a new measurement replaces the stale entry.
  cache.store(key, t0 + 600s, 17);
  EXPECT_EQ(cache.fresh(key, t0 + 1199s), 17u);
  EXPECT_FALSE(cache.fresh(LatencyCache::key("eu-1", "a:2", "wss://a/"), t0).has_value());
}

}  // namespace
}  // namespace varno::relay_latency
