#include "unattended/password_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varno::unattended {
namespace {

TEST(PasswordRules, FoldingAndDigits) {
  EXPECT_EQ(normalize_for_password_check("Q@01!", 'i'), "qaoii");
  EXPECT_EQ(normalize_for_password_check("Q@01!", 'l'), "qaoli");
  EXPECT_EQ(normalize_for_password_check("$5347Zz", 'i'), "sseatzz");
  // Digits 2, 6, 8 and 9, blanks and non-ASCII letters are dropped.
  EXPECT_EQ(normalize_for_password_check("2 6 8 9 \xC3\xA9\xE0\xB8\x81", 'i'), "");
  EXPECT_EQ(digits_only("+66 (89) 031-5274"), "66890315274");
}

TEST(PasswordRules, PersonalTokens) {
  const std::vector<std::string> words = {"Al.Blackberry@Example.org", "+66 89 031 5274", "Bo", "x\xC3\xA9quoi"};
  EXPECT_EQ(personal_tokens(words), (std::vector<std::string>{"blackberry", "315274", "quoi"}));
}

TEST(PasswordRules, FirstRuleThatApplies) {
  using enum UnattendedSetFailure;
  const std::vector<std::string> none;
  const std::vector<std::string> mine = {"Al.Blackberry@Example.org", "+66 89 031 5274", "lighthouse"};
  struct Case {
    const char* name;
    std::string password;
    const std::vector<std::string>& words;
    std::optional<UnattendedSetFailure> problem;
  };
  const Case cases[] = {
      {"eleven characters of three kinds", "Kx9#Vq2&Tm7", none, tooShort},
      {"twelve characters of three kinds", "Kx9#Vq2&Tm7z", none, std::nullopt},
      {"non-ASCII letter, also too short", "Kx9#\xC3\xA9q", none, notEnglish},
      {"a control character", "Kx9#Vq2&Tm7z\t", none, notEnglish},
      {"257 bytes", std::string(257, 'a'), none, tooLong},
      {"256 bytes of one kind", std::string(256, 'a'), none, tooFewKinds},
      {"two kinds", "kxqvbtmzwprhs", none, tooFewKinds},
      {"run after lower-casing", "Zq9#Mnop-Rw2x", none, predictable},
      {"descending digits", "Zq#k-4321Rwvx", none, predictable},
      {"four equal symbols", "Zq9####Rwkbx", none, predictable},
      {"look-alike password", "P@ssw0rd-Kq9Z", none, common},
      {"one read as l", "We1c0me-Kq9Z", none, common},
      {"keyboard run", "Zq9-Qwerty-Kx", none, common},
      {"e-mail word in mixed case", "Zq9-BlackBERRY-k", mine, personal},
      {"phone digits", "Zq!315274-Kxm", mine, personal},
      {"personal word behind look-alikes", "Zq9-L!ghthouse", mine, personal},
      {"the two-letter name is no token", "Zq9-Al-Kxmvbw", mine, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(password_problem(c.password, c.words), c.problem);
  }
}

}  // namespace
}  // namespace varno::unattended
