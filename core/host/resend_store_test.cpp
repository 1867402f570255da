#include "host/resend_store.h"

#include <gtest/gtest.h>

namespace varno::host {
namespace {

using namespace std::chrono_literals;
using Clock = ResendStore::Clock;

// Pieces whose first byte is their index, so that the answers show which pieces came back.
std::vector<wire::Bytes> pieces(std::size_t count, std::size_t length) {
  std::vector<wire::Bytes> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(wire::Bytes(length, static_cast<std::uint8_t>(i)));
  return out;
}

std::vector<int> indexes_of(const std::vector<wire::Bytes>& answer) {
  std::vector<int> out;
  for (const auto& p : answer) out.push_back(p.front());
  return out;
}

const Clock::time_point t0{};
constexpr std::uint64_t link_limit = 1175;
using Indexes = std::vector<std::uint32_t>;

TEST(ResendStore, FramesStayHalfASecond) {
  struct Case {
    const char* name;
    Clock::duration age;
    bool found;
  };
  const Case cases[] = {
      {"fresh", 0ns, true},
      {"exactly 500 ms", 500ms, true},
      {"500 ms and 1 ns", 500ms + 1ns, false},
      {"stored after now", -20ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResendStore store;
    store.keep(5, pieces(3, 100), t0 + 1s);
    EXPECT_EQ(store.lookup(5, Indexes{1}, link_limit, t0 + 1s + c.age).size(), c.found ? 1u : 0u);
  }
}

TEST(ResendStore, HoldsAtMostOneMebibyte) {
  ResendStore store;
  store.keep(1, pieces(512, 1024), t0);
  store.keep(2, pieces(512, 1024), t0);
  EXPECT_EQ(store.total(), 1'048'576u);
  EXPECT_EQ(store.frame_count(), 2u);

  store.keep(3, pieces(1, 1), t0);
  EXPECT_EQ(store.frame_count(), 2u);
  EXPECT_EQ(store.total(), 524'289u);
  EXPECT_TRUE(store.lookup(1, Indexes{0}, link_limit, t0).empty());
  EXPECT_EQ(store.lookup(2, Indexes{0}, link_limit, t0).size(), 1u);
}

TEST(ResendStore, AFrameAboveOneMebibyteIsNeverKept) {
  ResendStore store;
  store.keep(1, pieces(2, 100), t0);
  store.keep(2, pieces(1025, 1024), t0);
  EXPECT_EQ(store.frame_count(), 0u);
  EXPECT_EQ(store.total(), 0u);
  EXPECT_TRUE(store.lookup(2, Indexes{}, 2048, t0).empty());
  EXPECT_TRUE(store.lookup(1, Indexes{}, 2048, t0).empty());
}

TEST(ResendStore, EachPieceGoesAgainAtMostTwice) {
  ResendStore store;
  store.keep(9, pieces(4, 100), t0);
  EXPECT_EQ(indexes_of(store.lookup(9, Indexes{}, link_limit, t0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(indexes_of(store.lookup(9, Indexes{}, link_limit, t0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(store.lookup(9, Indexes{}, link_limit, t0).empty());

  ResendStore repeated;
  repeated.keep(9, pieces(4, 100), t0);
  EXPECT_EQ(indexes_of(repeated.lookup(9, Indexes{3, 3, 3}, link_limit, t0)), (std::vector<int>{3, 3}));
  EXPECT_EQ(indexes_of(repeated.lookup(9, Indexes{2, 3, 0}, link_limit, t0)), (std::vector<int>{2, 0}));
}

TEST(ResendStore, AnswersInTheOrderAskedAndSkipsWhatItCannotSend) {
  ResendStore store;
  std::vector<wire::Bytes> frame = pieces(3, 1175);
  frame[2].resize(600);
  store.keep(4, frame, t0);
  EXPECT_TRUE(store.lookup(5, Indexes{0}, link_limit, t0).empty()) << "unknown frame";
  EXPECT_EQ(indexes_of(store.lookup(4, Indexes{2, 7, 0}, link_limit, t0)), (std::vector<int>{2, 0}));
  // The link's datagrams got smaller: pieces cut for the larger limit no longer fit.
  EXPECT_EQ(indexes_of(store.lookup(4, Indexes{}, 1000, t0)), (std::vector<int>{2}));
}

TEST(ResendStore, ARepeatedFrameIdFindsTheOldestFrame) {
  ResendStore store;
  store.keep(1, pieces(1, 10), t0);
  store.keep(1, pieces(2, 10), t0 + 10ms);
  EXPECT_EQ(indexes_of(store.lookup(1, Indexes{}, link_limit, t0 + 10ms)), (std::vector<int>{0}));
}

}  // namespace
}  // namespace varno::host
