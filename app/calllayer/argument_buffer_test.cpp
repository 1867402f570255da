#include "calllayer/argument_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api_types.h"
#include "calllayer/client_call.h"

namespace varno::app {
namespace {

// The core's buffer exports, played by the C allocator, with a log of every capacity asked for.
std::vector<std::int32_t> capacities;
int frees = 0;

CoreExports fake_core() {
  CoreExports core{};
  core.buffer_new = [](std::int32_t n) {
    capacities.push_back(n);
    return static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(n), 1));
  };
  core.buffer_resize = [](std::uint8_t* b, std::int32_t old_n, std::int32_t n) {
    capacities.push_back(n);
    auto* grown = static_cast<std::uint8_t*>(std::realloc(b, static_cast<std::size_t>(n)));
    std::memset(grown + old_n, 0, static_cast<std::size_t>(n - old_n));
    return grown;
  };
  core.buffer_free = [](std::uint8_t* b, std::int32_t) {
    ++frees;
    std::free(b);
  };
  return core;
}

TEST(ArgumentBuffer, GrowsWhenAnAppendReachesTheCapacity) {
  capacities.clear();
  const CoreExports core = fake_core();
  {
    ArgumentBuffer out(core);
    out.u64(1);  // 0 + 8 reaches 8
    out.u32(2);
    out.u32(3);  // 12 + 4 reaches 16
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{8, 16, 32}));
    out.bytes(std::vector<std::uint8_t>(100, 7));  // 20 + 100 is more than twice 32
    EXPECT_EQ(capacities.back(), 20 + 100);
    const auto given = out.hand_over();
    EXPECT_EQ(given.length, 120);
    EXPECT_EQ(given.capacity, 120);
    EXPECT_EQ(given.address[12], 3);
    EXPECT_EQ(given.address[16], 100);
    EXPECT_THROW((void)out.hand_over(), CallSetupError);
    std::free(given.address);  // the core's to free once handed over
  }
  // A buffer never handed over goes back to the core.
  frees = 0;
  { ArgumentBuffer unused(core); }
  EXPECT_EQ(frees, 1);
}

TEST(ReplyDecoding, OnlyActionOneOfAFunctionWithFailuresIsAFailure) {
  auto read_bool = [](ReplyReader& in) { return in.boolean(); };
  struct Case {
    const char* name;
    wire::Bytes reply;
    const char* panic;  // null: a value or failure
  };
  const Case cases[] = {
      {"stream closed", {2}, "the reply stream has closed"},
      {"unknown action", {4}, "unknown action 4"},
      {"empty", {}, "an empty reply"},
      {"number outside the enumeration", {1, 5, 0, 0, 0}, "Invalid variant for ShareFailure: 5"},
      {"cut short", {0}, "an unreadable reply: message ends early"},
      {"fault", {3, 2, 0, 0, 0, 'n', 'o'}, "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_reply<bool, api::ShareFailure>(wire::ByteView(c.reply), read_bool);
    ASSERT_FALSE(r);
    ASSERT_TRUE(std::holds_alternative<CallLayerPanic>(r.error()));
    EXPECT_NE(std::get<CallLayerPanic>(r.error()).text.find(c.panic), std::string::npos);
  }
  auto failed = decode_reply<bool, api::ShareFailure>(wire::ByteView(wire::Bytes{1, 26, 0, 0, 0}), read_bool);
  ASSERT_FALSE(failed);
  EXPECT_EQ(std::get<api::ShareFailure>(failed.error()), api::ShareFailure::notMe);
  auto without = decode_reply<bool, NoFailure>(wire::ByteView(wire::Bytes{1, 0, 0, 0, 0}), read_bool);
  ASSERT_FALSE(without);
  EXPECT_NE(without.error().text.find("without failures"), std::string::npos);
  auto value = decode_reply<bool, NoFailure>(wire::ByteView(wire::Bytes{0, 2}), read_bool);
  EXPECT_EQ(value, true);
}

}  // namespace
}  // namespace varno::app
