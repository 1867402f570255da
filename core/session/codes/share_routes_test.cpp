#include "session/codes/share_routes.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "session/codes/hex_text.h"
#include "session/codes/join_target.h"

namespace varno::session::inline codes {
namespace {

// Hands out the given bytes in order, then fails like a broken generator.
struct ScriptedRandom {
  std::deque<std::uint8_t> bytes;
  int draws = 0;

  bool operator()(std::span<std::uint8_t> out) {
    ++draws;
    if (out.size() > bytes.size()) return false;
    for (auto& b : out) {
      b = bytes.front();
      bytes.pop_front();
    }
    return true;
  }
};

RandomSource scripted(ScriptedRandom& script) {
  return [&script](std::span<std::uint8_t> out) { return script(out); };
}

const SessionError no_randomness = SessionError::protocol("no system randomness");
const SessionError wrong_prefix = SessionError::protocol("a code prefix of the wrong shape");

TEST(Hex, PushHexWritesTwoLowerCaseDigitsPerByte) {
  std::string out = "x";
  wire::push_hex(std::to_array<std::uint8_t>({0x00, 0xFF, 0x0A, 0xB1}), out);
  EXPECT_EQ(out, "x00ff0ab1");
}

TEST(Hex, RandomHexLengthsAndDigits) {
  for (std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{32}}) {
    SCOPED_TRACE(n);
    auto text = random_hex(n);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 2 * n);
    for (char c : *text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
  }
  EXPECT_NE(random_hex(16), random_hex(16));
}

TEST(Hex, RandomHexOfZeroBytesDrawsNothing) {
  ScriptedRandom script;
  EXPECT_EQ(random_hex(0, scripted(script)), std::string());
  EXPECT_EQ(script.draws, 0);
}

TEST(Hex, RandomHexWithoutRandomness) {
  ScriptedRandom script;
  EXPECT_EQ(random_hex(16, scripted(script)), std::unexpected(no_randomness));
}

TEST(ShareRoutes, CodeFromPrefix) {
  struct Case {
    const char* name;
    std::string_view prefix;
    std::deque<std::uint8_t> bytes;
    std::string code;  // empty: the error below
    SessionError error = wrong_prefix;
  };
  const auto cases = std::to_array<Case>({
      {"4-digit prefix takes 5 digits", "4821", {0, 11, 22, 33, 249}, "482101239"},
      {"5-digit prefix takes 7 digits", "48213", {1, 2, 3, 4, 5, 6, 7}, "482131234567"},
      {"leading zeros kept", "0007", {9, 9, 9, 9, 9}, "000799999"},
      {"bytes of 250 and more are drawn again", "1234", {250, 7, 255, 1, 2, 3, 4}, "123471234"},
      {"6-digit prefix", "123456", {}, ""},
      {"3-digit prefix", "123", {}, ""},
      {"letter in the prefix", "12a4", {}, ""},
      {"empty prefix", "", {}, ""},
      {"generator fails midway", "1234", {1, 2}, "", no_randomness},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareRoutes routes{.session_id = "s", .link_secret = "link"};
    ScriptedRandom script{c.bytes};
    auto code = routes.code_from_prefix(c.prefix, scripted(script));
    if (!c.code.empty()) {
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, c.code);
      EXPECT_TRUE(routes.code_valid);
      EXPECT_EQ(routes.code_secret, c.code.substr(c.prefix.size()));
      // A typed code reaches the same prefix and secret.
      auto typed = parse_join_code(*code);
      ASSERT_TRUE(typed.has_value());
      EXPECT_EQ(std::get<JoinCode>(*typed), (JoinCode{std::string(c.prefix), *routes.code_secret}));
    } else {
      EXPECT_EQ(code, std::unexpected(c.error));
      EXPECT_FALSE(routes.code_valid);
      EXPECT_FALSE(routes.code_secret.has_value());
    }
  }
}

TEST(ShareRoutes, FailedCodeLeavesTheEarlierCode) {
  ShareRoutes routes{.session_id = "s", .link_secret = "link"};
  ScriptedRandom script{{1, 2, 3, 4, 5}};
  ASSERT_TRUE(routes.code_from_prefix("1111", scripted(script)).has_value());
  EXPECT_FALSE(routes.code_from_prefix("22222", scripted(script)).has_value());
  EXPECT_FALSE(routes.code_from_prefix("2a222", scripted(script)).has_value());
  EXPECT_EQ(routes.secret_for_route(code_route), "12345");
}

TEST(ShareRoutes, SecretForRoute) {
  ShareRoutes routes{.session_id = "s", .link_secret = "link-secret"};
  EXPECT_EQ(routes.secret_for_route(no_route), std::nullopt);
  EXPECT_EQ(routes.secret_for_route(link_route), "link-secret");
  EXPECT_EQ(routes.secret_for_route(code_route), std::nullopt) << "no code issued yet";

  ScriptedRandom script{{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}};
  ASSERT_TRUE(routes.code_from_prefix("1111", scripted(script)).has_value());
  EXPECT_EQ(routes.secret_for_route(code_route), "12345");
  ASSERT_TRUE(routes.code_from_prefix("2222", scripted(script)).has_value());
  EXPECT_EQ(routes.secret_for_route(code_route), "67890") << "only the newest code pairs";
  EXPECT_EQ(routes.secret_for_route(7), "67890") << "every other route number is the code route";
  EXPECT_EQ(routes.secret_for_route(-1), "67890");

  routes.code_valid = false;
  EXPECT_EQ(routes.secret_for_route(code_route), std::nullopt);
  routes.link_valid = false;
  EXPECT_EQ(routes.secret_for_route(link_route), std::nullopt);
}

TEST(ShareRoutes, LinkParsesBackToTheShare) {
  const std::string prefix = join_prefix("https://varno.example");
  auto secret = random_hex(16);
  ASSERT_TRUE(secret.has_value());
  const ShareRoutes routes{.session_id = "b3f1", .link_secret = *secret};
  const std::string link = share_link(prefix, routes);
  EXPECT_EQ(link, "https://varno.example/j/b3f1#" + *secret);
  auto parsed = parse_join_target(link, prefix);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(std::get<JoinLink>(*parsed), (JoinLink{"b3f1", *secret}));
}

}  // namespace
}  // namespace varno::session::codes
