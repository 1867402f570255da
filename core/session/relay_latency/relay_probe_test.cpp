#include "session/relay_latency/relay_probe.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "hex.h"

namespace varno::relay_latency {
namespace {

using namespace std::chrono_literals;

wire::Bytes probe(std::uint64_t value) {
  const auto bytes = RelayProbe::encode(value);
  return wire::Bytes(bytes.begin(), bytes.end());
}

wire::Bytes reply(std::uint64_t value) {
  wire::Bytes bytes = probe(value);
  bytes[0] = 4;
  return bytes;
}

TEST(RelayProbe, EncodesTypeTagAndBigEndianValue) {
  EXPECT_EQ(test::to_hex(probe(0x0102030405060708)),
            "03" + test::to_hex(wire::as_bytes("varno-relay-probe")) + "0102030405060708");
}

TEST(RelayProbe, DecodesOnlyReplies) {
  EXPECT_EQ(RelayProbe::decode(reply(0xfedcba9876543210)), 0xfedcba9876543210u);

  wire::Bytes other_tag = reply(5);
  other_tag[5] = 'X';
  wire::Bytes longer = reply(5);
  longer.push_back(0);
  wire::Bytes shorter = reply(5);
  shorter.pop_back();
  for (const auto& [name, bytes] : std::vector<std::pair<const char*, wire::Bytes>>{
           {"a probe", probe(5)},
           {"another tag", other_tag},
           {"27 bytes", longer},
           {"25 bytes", shorter},
           {"empty", wire::Bytes{}}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(RelayProbe::decode(bytes).has_value());
  }
}

TEST(UdpReplies, TakeTheBestRoundTripOfTheRoundsOwnReplies) {
  struct Arrival {
    wire::Bytes datagram;
    std::chrono::milliseconds elapsed;
  };
  constexpr std::uint64_t base = 1000;
  constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::uint64_t base;
    std::vector<Arrival> arrivals;
    bool complete;
    std::optional<std::chrono::nanoseconds> best;
  };
  const Case cases[] = {
      {"each probe less its own send time", base,
       {{reply(base), 30ms}, {reply(base + 1), 125ms}, {reply(base + 2), 240ms}}, true, 25ms},
      {"copies of one reply count again", base,
       {{reply(base), 40ms}, {reply(base), 41ms}, {reply(base), 42ms}}, true, 40ms},
      {"foreign datagrams are not counted", base,
       {{reply(base + 3), 1ms}, {reply(base - 1), 1ms}, {probe(base), 1ms},
        {reply(base + 1), 150ms}},
       false, 50ms},
      {"values wrap past the largest", last,
       {{reply(last), 10ms}, {reply(0), 111ms}, {reply(1), 212ms}}, true, 10ms},
      {"a reply before its probe left is no time", base, {{reply(base + 2), 150ms}}, false, 0ms},
      {"nothing", base, {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UdpReplies replies(c.base, 100ms);
    for (const auto& a : c.arrivals) replies.take(a.datagram, a.elapsed);
    EXPECT_EQ(replies.complete(), c.complete);
    EXPECT_EQ(replies.best(), c.best);
  }
}

TEST(RoundTripMs, RoundsDownWithinOneAndTheLargest32BitValue) {
  struct Case {
    std::chrono::nanoseconds round_trip;
    std::uint32_t ms;
  };
  for (const auto c : {Case{400us, 1}, Case{12'900us, 12}, Case{0ns, 1}, Case{25ms, 25},
                       Case{std::chrono::hours(24 * 60), 4'294'967'295u}}) {
    SCOPED_TRACE(c.round_trip.count());
    EXPECT_EQ(round_trip_ms(c.round_trip), c.ms);
  }
}

TEST(RandomProbeId, DrawsDifferentIds) { EXPECT_NE(random_probe_id(), random_probe_id()); }

}  // namespace
}  // namespace varno::relay_latency
