#include "unattended/unlock_decision.h"

#include <gtest/gtest.h>

namespace varno::unattended {
namespace {

TEST(UnlockDecision, RefusedTicketFallsBackToApproval) {
  const UnlockRefusal refusals[] = {UnlockRefusal::NoKey, UnlockRefusal::Invalid, UnlockRefusal::OwnTokenInvalid,
                                    UnlockRefusal::NotForThis, UnlockRefusal::UsedBefore};
  const char* names[] = {"NoKey", "Invalid", "OwnTokenInvalid", "NotForThis", "UsedBefore"};
  for (std::size_t i = 0; i < std::size(refusals); ++i) {
    SCOPED_TRACE(names[i]);
    const auto d = decide_refused_ticket(refusals[i]);
    EXPECT_EQ(d.outcome, UnlockOutcome::noTicket);
    EXPECT_FALSE(d.decided);
    EXPECT_EQ(d.rejection, std::nullopt);
    EXPECT_EQ(d.log_lines, (std::vector<std::string>{std::string("unattended ticket refused: ") + names[i],
                                                     "own-ask: unlock: no ticket"}));
  }
}

TEST(UnlockDecision, PasswordAnswers) {
  struct Case {
    PasswordCheck check;
    UnlockOutcome outcome;
    bool decided;
    std::optional<UnlockRejection> rejection;
    const char* line;
  };
  const Case cases[] = {
      {{PasswordCheck::Right}, UnlockOutcome::right, true, std::nullopt, "own-ask: unlock: Right"},
      {{PasswordCheck::Off}, UnlockOutcome::off, false, std::nullopt, "own-ask: unlock: Off"},
      {{PasswordCheck::Wrong}, UnlockOutcome::wrong, true, UnlockRejection{3, 0}, "own-ask: unlock: Wrong"},
      {{PasswordCheck::Locked, 120}, UnlockOutcome::locked, true, UnlockRejection{4, 120},
       "own-ask: unlock: Locked(120)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto d = decide_checked_password(c.check);
    EXPECT_EQ(d.outcome, c.outcome);
    EXPECT_EQ(d.decided, c.decided);
    EXPECT_EQ(d.rejection, c.rejection);
    EXPECT_EQ(d.log_lines, std::vector<std::string>{c.line});
  }
}

}  // namespace
}  // namespace varno::unattended
