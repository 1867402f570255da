#include "session/codes/join_target.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace varno::session::inline codes {
namespace {

const std::string prefix = join_prefix("https://varno.example");

TEST(JoinTarget, PrefixIsTheSiteAndTheJoinPath) { EXPECT_EQ(prefix, "https://varno.example/j/"); }

TEST(JoinTarget, Codes) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<JoinCode> code;  // none: InvalidTarget
  };
  const auto cases = std::to_array<Case>({
      {"9 digits", "123456789", JoinCode{"1234", "56789"}},
      {"9 digits in groups with spaces around", "  123 456 789\t\n", JoinCode{"1234", "56789"}},
      {"12 digits", "123456789012", JoinCode{"12345", "6789012"}},
      {"12 digits in groups", "1234 5678 9012", JoinCode{"12345", "6789012"}},
      {"leading zeros kept", "000012345", JoinCode{"0000", "12345"}},
      {"no-break and ideographic spaces", "123\xC2\xA0" "456\xE3\x80\x80" "789", JoinCode{"1234", "56789"}},
      {"narrow no-break space", "1234\xE2\x80\xAF" "56789", JoinCode{"1234", "56789"}},
      {"dash between groups", "123-456-789", std::nullopt},
      {"8 digits", "12345678", std::nullopt},
      {"10 digits", "1234567890", std::nullopt},
      {"13 digits", "1234567890123", std::nullopt},
      {"empty", "", std::nullopt},
      {"only spaces", "   ", std::nullopt},
      {"a letter", "12345678a", std::nullopt},
      {"full-width digit", "12345678\xEF\xBC\x99", std::nullopt},
      {"zero-width space is not white space", "1234\xE2\x80\x8B" "56789", std::nullopt},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_join_target(c.text, prefix);
    if (c.code) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(std::get<JoinCode>(*parsed), *c.code);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), SessionError::invalid_target());
    }
  }
}

TEST(JoinTarget, Links) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<JoinLink> link;  // none: InvalidTarget
  };
  const auto cases = std::to_array<Case>({
      {"plain", prefix + "abc123#0123456789abcdef0123456789abcdef",
       JoinLink{"abc123", "0123456789abcdef0123456789abcdef"}},
      {"white space around", " \t" + prefix + "s1#secret\r\n", JoinLink{"s1", "secret"}},
      {"second # kept in the secret", prefix + "s1#se#cret", JoinLink{"s1", "se#cret"}},
      {"secret of only #", prefix + "s1##", JoinLink{"s1", "#"}},
      {"session id taken as it is", prefix + "a/b?c=d#x", JoinLink{"a/b?c=d", "x"}},
      {"prefix in upper case", "HTTPS://VARNO.EXAMPLE/J/s1#secret", std::nullopt},
      {"nothing after #", prefix + "s1#", std::nullopt},
      {"empty session id", prefix + "#secret", std::nullopt},
      {"no #", prefix + "s1", std::nullopt},
      {"prefix alone", prefix, std::nullopt},
      {"shorter than the prefix", "https://varno.example/", std::nullopt},
      {"another site", "https://elsewhere.example/j/s1#secret", std::nullopt},
      {"digits after :// never read as a code", "x://123456789", std::nullopt},
      {"other path of the site", "https://varno.example/k/s1#secret", std::nullopt},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_join_target(c.text, prefix);
    if (c.link) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(std::get<JoinLink>(*parsed), *c.link);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), SessionError::invalid_target());
    }
  }
}

}  // namespace
}  // namespace varno::session::codes
