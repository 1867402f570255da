// The answers to asks of the account's other devices, against fake shares, a fake account and a hand-moved
// clock: when an ask is declined at once, what a request leads to by what is on screen and what its unlock
// check says, which entries are reported, and the wait for a request that never comes.
#include "devices/own_ask_answerer.h"

#include <gtest/gtest.h>

#include "files/testing/file_fakes.h"
#include "qt_test_app.h"
#include "sharing_fakes.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using test::FakeSharing;
using Stage = ShareFlow::Stage;
using api::UnlockOutcome;

class FakeAskAccount final : public OwnAskAccount {
 public:
  void accessToken(AccountDone<QString> done) override { done(QStringLiteral("token-%1").arg(++tokens)); }
  [[nodiscard]] std::optional<QByteArray> privateKey() const override { return key; }
  void report(const QString& entryId, const QString& outcome, AccountDone<void> done) override {
    reports.push_back(entryId + QLatin1Char(' ') + outcome);
    done({});
  }

  int tokens = 0;
  std::optional<QByteArray> key = QByteArray(32, 'k');
  std::vector<QString> reports;
};

MyDevice asking(bool withKey = true) {
  MyDevice device;
  device.deviceId = QStringLiteral("laptop-1");
  device.name = QStringLiteral("Laptop");
  if (withKey) device.deviceKey = QByteArray(32, 'p');
  return device;
}

class OwnAskAnswererTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }

  // Answers an ask; the decline reason lands in `declined_` once the answer is over.
  void ask(const QString& askId, MyDevice device = asking()) {
    answered_ = false;
    declined_.reset();
    answerer_.answer({.ask_id = askId, .device_id = device.deviceId}, device,
                     [this](std::optional<QString> reason) {
                       answered_ = true;
                       declined_ = std::move(reason);
                     });
  }

  // An ask whose share waits for the asking device's request.
  std::shared_ptr<FakeSharing> waitingShare() {
    api_.ask_share = std::make_shared<FakeSharing>();
    ask(QStringLiteral("ask-1"));
    EXPECT_TRUE(api_.ask_share->request) << "the share does not wait for the request";
    return api_.ask_share;
  }

  test::FakeQuickShareApi api_;
  test::FakeClock clock_;
  ActiveShare active_;
  FakeAskAccount account_;
  std::optional<bool> homeAlone_ = true;
  bool remotesOpen_ = false;
  bool clipboard_ = true;
  int followed_ = 0;
  bool answered_ = false;
  std::optional<QString> declined_;
  OwnAskAnswerer answerer_{OwnAskServices{
      .api = api_,
      .clock = clock_,
      .active = active_,
      .account = account_,
      .homeAlone = [this] { return homeAlone_; },
      .remotesOpen = [this] { return remotesOpen_; },
      .details = [this] { return api_.thisDevice(QStringLiteral("Desk")); },
      .clipboardOnEntry = [this] { return clipboard_; },
      .followUpdates = [this](ShareFlow&) { ++followed_; },
      .verifyingKey = QStringLiteral("key")}};
};

TEST_F(OwnAskAnswererTest, AnAskThisComputerCannotTakeIsDeclinedWithoutAShare) {
  struct Case {
    const char* name;
    std::optional<bool> homeAlone;
    bool ownKey;
    bool peerKey;
    bool sharing;
  };
  const Case cases[] = {
      {"a page or dialog over the home page", false, true, true, false},
      {"no home page", std::nullopt, true, true, false},
      {"no key of this device", true, false, true, false},
      {"the asking device without a key", true, true, false, false},
      {"a share running", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    homeAlone_ = c.homeAlone;
    account_.key = c.ownKey ? std::optional(QByteArray(32, 'k')) : std::nullopt;
    if (c.sharing) active_.begin(ShareFlow::approved(api_, clock_, false, true, std::make_shared<FakeSharing>(),
                                                     test::peer("Ann"), api::ConnectionPath::direct));
    api_.asks_started.clear();
    ask(QStringLiteral("ask-x"), asking(c.peerKey));
    EXPECT_TRUE(answered_);
    EXPECT_TRUE(declined_.has_value());
    EXPECT_TRUE(api_.asks_started.empty());
    EXPECT_FALSE(answerer_.busy());
  }
}

TEST_F(OwnAskAnswererTest, ARequestLeadsWhereTheScreenAndItsUnlockSay) {
  enum class Ends { deciding, entered, refused, stopped };
  struct Case {
    const char* name;
    bool pageOpened;  // while the request was on its way
    bool remotes;
    bool wantsUnlock;
    UnlockOutcome outcome;
    std::optional<QString> entryId;
    Ends ends;
    std::vector<QString> reports;
  };
  const QString e = QStringLiteral("entry-7");
  const Case cases[] = {
      {"asks for approval", false, false, false, UnlockOutcome::off, {}, Ends::deciding, {}},
      {"a page opened meanwhile", true, false, false, UnlockOutcome::off, {}, Ends::refused, {}},
      {"a page opened meanwhile, with an unlock", true, false, true, UnlockOutcome::right, e, Ends::refused, {}},
      {"viewing others, no unlock", false, true, false, UnlockOutcome::off, {}, Ends::refused, {}},
      {"viewing others, right unlock", false, true, true, UnlockOutcome::right, e, Ends::entered, {e + " entered"}},
      {"viewing others, no ticket", false, true, true, UnlockOutcome::noTicket, e, Ends::refused, {}},
      {"right unlock", false, false, true, UnlockOutcome::right, e, Ends::entered, {e + " entered"}},
      {"right unlock, no entry made", false, false, true, UnlockOutcome::right, {}, Ends::entered, {}},
      {"wrong password", false, false, true, UnlockOutcome::wrong, e, Ends::stopped, {e + " wrong_password"}},
      {"locked", false, false, true, UnlockOutcome::locked, e, Ends::stopped, {e + " locked"}},
      {"unattended off", false, false, true, UnlockOutcome::off, e, Ends::deciding, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    homeAlone_ = true;
    remotesOpen_ = c.remotes;
    account_.reports.clear();
    auto share = waitingShare();
    share->wants_unlock = c.wantsUnlock;
    share->unlock_outcome = c.outcome;
    share->entry_id = c.entryId;
    EXPECT_TRUE(answerer_.busy());
    if (c.pageOpened) homeAlone_ = false;
    std::exchange(share->request, nullptr)(test::peer("Ann", "Laptop"));
    if (c.ends == Ends::refused) {
      ASSERT_TRUE(share->rejection);
      std::exchange(share->rejection, nullptr)({});
    } else {
      EXPECT_FALSE(share->rejection);
    }
    if (c.ends == Ends::entered) {
      EXPECT_EQ(share->unlock_checked_with.first, QStringLiteral("laptop-1"));
      EXPECT_EQ(share->approved_with, std::make_pair(true, true));
      ASSERT_TRUE(share->approval);
      std::exchange(share->approval, nullptr)(api::ConnectionPath::direct);
    }
    EXPECT_TRUE(answered_);
    EXPECT_FALSE(declined_.has_value());
    EXPECT_FALSE(answerer_.busy());
    EXPECT_EQ(account_.reports, c.reports);
    const bool flowBegun = c.ends == Ends::deciding || c.ends == Ends::entered;
    EXPECT_EQ(share->stops, flowBegun ? 0 : 1);
    ASSERT_EQ(active_.flow() != nullptr, flowBegun);
    if (!flowBegun) continue;
    EXPECT_EQ(active_.flow()->stage(), c.ends == Ends::deciding ? Stage::Deciding : Stage::Sharing);
    EXPECT_TRUE(active_.flow()->control());
    active_.flow()->stop();
    ASSERT_EQ(active_.flow(), nullptr);
  }
  EXPECT_EQ(followed_, 5);
}

TEST_F(OwnAskAnswererTest, AnEntryThatEndsIsReportedTwiceAndClipboardNeedsTheSetting) {
  clipboard_ = false;
  auto share = waitingShare();
  share->wants_unlock = true;
  share->unlock_outcome = UnlockOutcome::right;
  share->entry_id = QStringLiteral("entry-9");
  std::exchange(share->request, nullptr)(test::peer("Ann"));
  EXPECT_EQ(share->approved_with, std::make_pair(true, false));
  std::exchange(share->approval, nullptr)(api::ConnectionPath::direct);
  std::exchange(share->first_frame, nullptr)({});
  ASSERT_TRUE(share->ended);
  std::exchange(share->ended, nullptr)({});
  EXPECT_EQ(account_.reports, (std::vector<QString>{QStringLiteral("entry-9 entered"), QStringLiteral("entry-9 ended")}));
}

// "Not me" ends the session its entry opened, and only that one: a session of another entry, or one the person
// here approved, runs on.
TEST_F(OwnAskAnswererTest, NotMeEndsTheSessionItsEntryOpenedAndNoOther) {
  struct Case {
    const char* name;
    std::optional<QString> openedBy;
    bool ends;
  };
  const Case cases[] = {
      {"the entry's session", QStringLiteral("entry-7"), true},
      {"another entry's session", QStringLiteral("entry-8"), false},
      {"a session approved here", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto share = std::make_shared<FakeSharing>();
    share->entry_id = c.openedBy;
    active_.begin(ShareFlow::approved(api_, clock_, false, true, share, test::peer("Ann"), api::ConnectionPath::direct));
    ShareFlow* flow = active_.flow();
    ASSERT_NE(flow, nullptr);
    answerer_.endEntry(QStringLiteral("entry-7"));
    EXPECT_EQ(share->stops > 0, c.ends);
    EXPECT_EQ(active_.flow() == nullptr, c.ends);
    if (!c.ends) flow->stop();
  }
}

// "Not me" that arrives while the entry's approval is still on its way stops the entry there, before it gets in;
// "Not me" about another entry lets it in.
TEST_F(OwnAskAnswererTest, NotMeWhileTheEntryIsBeingLetInStopsItBeforeItGetsIn) {
  struct Case {
    const char* name;
    QString disowned;
    bool entered;
  };
  const Case cases[] = {
      {"the entry being let in", QStringLiteral("entry-7"), false},
      {"another entry", QStringLiteral("entry-8"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    account_.reports.clear();
    auto share = waitingShare();
    share->wants_unlock = true;
    share->unlock_outcome = UnlockOutcome::right;
    share->entry_id = QStringLiteral("entry-7");
    std::exchange(share->request, nullptr)(test::peer("Ann"));
    ASSERT_TRUE(share->approval) << "the approval is not on its way";
    answerer_.endEntry(c.disowned);
    EXPECT_EQ(share->stops, c.entered ? 0 : 1) << "at once";
    EXPECT_EQ(answered_, !c.entered);
    std::exchange(share->approval, nullptr)(api::ConnectionPath::direct);
    EXPECT_EQ(active_.flow() != nullptr, c.entered);
    EXPECT_EQ(account_.reports, c.entered ? std::vector<QString>{QStringLiteral("entry-7 entered")}
                                          : std::vector<QString>{});
    EXPECT_EQ(share->stops, c.entered ? 0 : 1);
    EXPECT_FALSE(answerer_.busy());
    if (c.entered) active_.flow()->stop();
  }
}

// An entry without approval is a session like one approved by a click: its files show on the share's page, its
// file problems become the share's notices, and the page names the path the approval opened.
TEST_F(OwnAskAnswererTest, AnEntryWithoutApprovalCarriesTheSessionsFilesAndPath) {
  FakeDevice device;
  auto share = waitingShare();
  share->wants_unlock = true;
  share->unlock_outcome = UnlockOutcome::right;
  std::exchange(share->request, nullptr)(test::peer("Ann"));
  // The share makes its files once the core has approved the session.
  share->session_files = std::make_unique<SessionFiles>(std::make_unique<FakeLink>(), device);
  std::exchange(share->approval, nullptr)(api::ConnectionPath::wssRelay);
  ShareFlow* flow = active_.flow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->stage(), Stage::Sharing);
  EXPECT_EQ(flow->files(), share->session_files.get());
  EXPECT_EQ(flow->path(), ShareFlow::Path::ServerFallback);

  std::vector<ShareNotice> notices;
  QObject::connect(flow, &ShareFlow::noticed, [&notices](const ShareNotice& notice) { notices.push_back(notice); });
  device.picked = PickedFiles(6, PickedLocalFile{.name = "a.txt", .size = 1, .path = {}, .descriptor = {}});
  flow->files()->pickAndOffer();
  QCoreApplication::processEvents();
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices[0].kind, ShareNotice::Kind::Text);
  EXPECT_FALSE(notices[0].text().isEmpty());
  EXPECT_EQ(device.discarded.size(), 1U);
}

TEST_F(OwnAskAnswererTest, AskingDeviceThatNeverSendsItsRequestIsStoppedAfterAMinute) {
  auto share = waitingShare();
  clock_.advance(59s);
  EXPECT_EQ(share->stops, 0);
  EXPECT_TRUE(answerer_.busy());
  clock_.advance(1s);
  EXPECT_EQ(share->stops, 1);
  EXPECT_TRUE(answered_);
  EXPECT_FALSE(answerer_.busy());
  // A request that comes after all is not answered again.
  std::exchange(share->request, nullptr)(test::peer("Ann"));
  EXPECT_EQ(active_.flow(), nullptr);
  EXPECT_EQ(share->stops, 1);
}

TEST_F(OwnAskAnswererTest, OneAskAtATimeAndAFailedStartIsDeclined) {
  auto share = waitingShare();
  api_.ask_share = nullptr;
  ask(QStringLiteral("ask-2"));
  EXPECT_TRUE(declined_.has_value());
  EXPECT_EQ(api_.asks_started.size(), 1u);

  std::exchange(share->request, nullptr)(test::peer("Ann"));
  ASSERT_NE(active_.flow(), nullptr);
  active_.flow()->stop();
  ask(QStringLiteral("ask-3"));
  EXPECT_TRUE(answered_);
  EXPECT_TRUE(declined_.has_value()) << "the core refused the share";
  EXPECT_FALSE(answerer_.busy());
  EXPECT_EQ(api_.asked_as.back(), QStringLiteral("Desk"));
}

TEST_F(OwnAskAnswererTest, AStopThatFailsAfterAFailureIsLeftToTheWatch) {
  auto share = waitingShare();
  share->stop_failure = api::ShareFailure::network;
  std::exchange(share->request, nullptr)(std::unexpected(api::ShareFailure::cancelled));
  EXPECT_TRUE(answered_);
  EXPECT_TRUE(declined_.has_value());
  EXPECT_FALSE(answerer_.busy());
}

}  // namespace
}  // namespace varno::app
