#include "varno/platform/h264_encoder.h"

#include <gtest/gtest.h>

namespace varno::platform {
namespace {

TEST(BitRateMoves, OnlyChangesOfMoreThanFivePercent) {
  struct Case {
    std::uint32_t current, wanted;
    bool moves;
  };
  const Case cases[] = {{1'000'000, 1'040'000, false}, {1'000'000, 950'000, false}, {1'000'000, 1'050'000, false},
                        {1'000'000, 1'060'000, true},  {1'000'000, 940'000, true},   {0, 1, false},
                        {0, 2, true},                  {0, 4'000'000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " to " << c.wanted);
    EXPECT_EQ(bit_rate_moves(c.current, c.wanted), c.moves);
  }
}

TEST(ContainsIdr, FindsAnIdrSliceAfterAnyStartCode) {
  struct Case {
    const char* name;
    wire::Bytes bytes;
    bool idr;
  };
  const Case cases[] = {{"four-byte start code", {0, 0, 0, 1, 0x65}, true},
                        {"three-byte start code", {0, 0, 1, 0x25}, true},
                        {"non-IDR slice", {0, 0, 1, 0x41}, false},
                        {"start code alone", {0, 0, 1}, false},
                        {"empty", {}, false},
                        {"after parameter sets", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0, 0, 1, 0x65, 0x88}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contains_idr(c.bytes), c.idr);
  }
}

}  // namespace
}  // namespace varno::platform
