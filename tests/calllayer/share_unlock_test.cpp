// Entering without approval through libvarno_bridge.so as built: the viewer's ticket and password reach the
// sharer, whose core checks them against its unattended store (tickets signed by a key the test makes).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "access-token/testing/test_signer.h"
#include "share_flow_support.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace varno::app {
namespace {

namespace fs = std::filesystem;
using test_share::failure_of;
using test_share::Pending;
using F = api::ShareFailure;
using U = api::UnlockOutcome;

class ShareUnlock : public test_share::ShareFlowFixture {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varno-share-unlock-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    // The unattended store finds its files here on every call.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ShareFlowFixture::SetUp();
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::uint64_t in(std::chrono::seconds s) const {
    const auto now = std::chrono::system_clock::now() + s;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  }
  std::string own_token() const {
    return signer_.mint(R"({"iss":"varno-account-api","aud":"varno","sub":"acct","did":"desk","iat":1,"exp":)" +
                        std::to_string(in(std::chrono::hours(1))) + "}");
  }
  std::string ticket(const std::string& jti) const {
    return signer_.mint(
        R"({"iss":"varno-account-api","aud":"varno-unattended","sub":"acct","did":"phone","tgt":"desk","jti":")" + jti +
        R"(","iat":1,"exp":)" + std::to_string(in(std::chrono::minutes(10))) + "}");
  }

  // A viewer that asks to enter with the ticket and secret, by the share's link or by a new join code (issued in
  // either case); the sharer sees the request. A user's no voids the route the viewer came by, and so does every
  // refusal of a route after its second; a new code opens the code route again.
  enum class By { link, code };
  JoinHandleImpl ask(ShareHandleImpl& share, By by, const std::string& jti, const std::string& secret,
                     Pending<bool, F>& access) {
    Pending<api::PeerInfo, F> request;
    share.waitForRequest(request.done());
    Pending<std::string, F> code;
    share.requestCode(code.done());
    auto c = code.get(loop_);
    if (!c) throw std::runtime_error("no join code");
    auto join = start_join(by == By::code ? *c : *share.link());
    if (!join) throw std::runtime_error("the join failed");
    join->requestUnattended(test_share::viewer_me(), ticket(jti), secret, access.done());
    if (!request.get(loop_)) throw std::runtime_error("no request came");
    EXPECT_TRUE(*share.wantsUnlock());
    return std::move(*join);
  }

  U check(ShareHandleImpl& share) {
    Pending<U, F> checked;
    share.checkUnlock(signer_.public_key_text(), own_token(), "phone", checked.done());
    auto outcome = checked.get(loop_);
    if (!outcome) throw std::runtime_error("the check failed");
    return *outcome;
  }

  void reject(ShareHandleImpl& share, Pending<bool, F>& access) {
    Pending<void, F> rejected;
    share.reject(rejected.done());
    EXPECT_TRUE(rejected.get(loop_));
    EXPECT_EQ(failure_of(access.get(loop_)), F::declined);
  }

  fs::path folder_;
  access_token::TestSigner signer_;
};

TEST_F(ShareUnlock, OffUsedWrongAndRight) {
  const std::string password = "Kx9#Vq2&Tm7z";
  auto share = start_share();

  // Unattended entry is not set up: the request stays for an ordinary decision.
  Pending<bool, F> first;
  auto viewer1 = ask(share, By::link, "t-1", password, first);
  EXPECT_EQ(check(share), U::off);
  EXPECT_EQ(*share.unlockEntryId(), std::optional<std::string>("t-1"));
  reject(share, first);

  Pending<void, api::UnattendedSetFailure> set;
  setUnattended(password, {}, set.done());
  ASSERT_TRUE(set.get(loop_));

  // A ticket is good for one entry only. The user's no then voids the code too: the share has no route left.
  Pending<bool, F> second;
  auto viewer2 = ask(share, By::code, "t-1", password, second);
  EXPECT_EQ(check(share), U::noTicket);
  reject(share, second);
  Pending<api::PeerInfo, F> voided;
  share.waitForRequest(voided.done());
  EXPECT_EQ(failure_of(voided.get(loop_)), F::shareVoided);

  // A wrong password refuses the viewer at once, and the share waits for the next one.
  auto next = start_share();
  Pending<bool, F> third;
  auto viewer3 = ask(next, By::code, "t-2", "Kx9#Vq2&Tm7y", third);
  EXPECT_EQ(check(next), U::wrong);
  EXPECT_EQ(failure_of(third.get(loop_)), F::wrongSecret);
  EXPECT_FALSE(*next.wantsUnlock());

  // Right: the UI approves without asking.
  Pending<bool, F> fourth;
  auto viewer4 = ask(next, By::code, "t-3", password, fourth);
  EXPECT_EQ(check(next), U::right);
  EXPECT_EQ(*next.unlockEntryId(), std::optional<std::string>("t-3"));
  Pending<api::ConnectionPath, F> approved;
  next.approve(true, false, approved.done());
  ASSERT_TRUE(approved.get(loop_));
  ASSERT_TRUE(fourth.get(loop_));

  // No unlock to check in a running session.
  Pending<U, F> late;
  next.checkUnlock(signer_.public_key_text(), own_token(), "phone", late.done());
  EXPECT_EQ(failure_of(late.get(loop_)), F::unexpected);
  Pending<void, F> stopped;
  next.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

// Wrong passwords in a row lock the entry: the fifth is refused as locked, and the viewer learns for how long.
TEST_F(ShareUnlock, WrongPasswordsLockTheEntryWithTheSecondsLeft) {
  Pending<void, api::UnattendedSetFailure> set;
  setUnattended("Kx9#Vq2&Tm7z", {}, set.done());
  ASSERT_TRUE(set.get(loop_));
  auto share = start_share();
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    Pending<bool, F> access;
    auto viewer = ask(share, By::code, "w-" + std::to_string(attempt), "wrong-" + std::to_string(attempt), access);
    EXPECT_EQ(check(share), U::wrong);
    EXPECT_EQ(failure_of(access.get(loop_)), F::wrongSecret);
    EXPECT_EQ(*viewer.lockedSeconds(), 0u);
  }
  struct Case {
    const char* name;
    const char* jti;
    const char* secret;
  };
  // The fifth wrong password locks the entry for a minute; a right one while locked is not looked at.
  for (const auto& c : {Case{"fifth wrong password", "l-1", "wrong-5"},
                        Case{"right password while locked", "l-2", "Kx9#Vq2&Tm7z"}}) {
    SCOPED_TRACE(c.name);
    Pending<bool, F> access;
    auto viewer = ask(share, By::code, c.jti, c.secret, access);
    EXPECT_EQ(check(share), U::locked);
    EXPECT_EQ(failure_of(access.get(loop_)), F::locked);
    const auto seconds = viewer.lockedSeconds();
    ASSERT_TRUE(seconds);
    EXPECT_GT(*seconds, 0u);
    EXPECT_LE(*seconds, 60u);
  }
  Pending<void, F> stopped;
  share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

}  // namespace
}  // namespace varno::app
