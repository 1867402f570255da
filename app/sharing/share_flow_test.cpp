#include "sharing/share_flow.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "asker_fakes.h"
#include "qt_test_app.h"
#include "common/settings/language_setting.h"
#include "files/testing/file_fakes.h"
#include "sharing/active_share.h"
#include "sharing_fakes.h"
#include "common/texts/app_texts.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using test::FakeSharing;
using Stage = ShareFlow::Stage;
using api::ShareFailure;

template <class T>
void answer(ShareDone<T>& held, ShareOutcome<T> outcome) {
  ASSERT_TRUE(held) << "nothing waits for this answer";
  auto done = std::move(held);
  held = nullptr;
  done(std::move(outcome));
}

class ShareFlowTest : public ::testing::Test {
 public:
  void SetUp() override { fresh(); }

  // A new flow, for the next case of a table.
  void fresh() {
    flow_ = std::make_unique<ShareFlow>(api_, clock_, QStringLiteral("key"));
    notices_.clear();
    QObject::connect(flow_.get(), &ShareFlow::noticed, [this](const ShareNotice& n) { notices_.push_back(n); });
  }

  // Notices arrive after the step that raised them.
  std::vector<ShareNotice> notices() {
    QCoreApplication::processEvents();
    return notices_;
  }

  std::shared_ptr<FakeSharing> waiting(std::optional<WallTime> expiry = std::nullopt) {
    flow_->start(QStringLiteral("Somchai"));
    auto share = api_.answerStart(expiry);
    EXPECT_EQ(flow_->stage(), Stage::Waiting);
    return share;
  }

  std::shared_ptr<FakeSharing> deciding() {
    auto share = waiting();
    answer<QString>(share->code, QStringLiteral("123456789012"));
    answer<api::PeerInfo>(share->request, test::peer("Nok", "Nok's phone"));
    EXPECT_EQ(flow_->stage(), Stage::Deciding);
    return share;
  }

  std::shared_ptr<FakeSharing> sharing() {
    auto share = deciding();
    flow_->setControl(true);
    flow_->approve();
    answer<api::ConnectionPath>(share->approval, api::ConnectionPath::direct);
    EXPECT_EQ(flow_->stage(), Stage::Sharing);
    return share;
  }

  // The texts the flow writes for the tray are English here; the application comes first.
  QApplication& app_ = test::qt_app();
  QTemporaryDir dir_;
  QSettings store_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language_{store_};
  AppTexts texts_{language_, [] { return QStringList{"en"}; }};
  test::FakeQuickShareApi api_;
  test::FakeClock clock_;
  std::unique_ptr<ShareFlow> flow_;
  std::vector<ShareNotice> notices_;
};

TEST_F(ShareFlowTest, GoesThroughEveryStageToTheViewerLeaving) {
  QSignalSpy changed(flow_.get(), &ShareFlow::changed);
  flow_->start(QStringLiteral("Somchai"));
  EXPECT_EQ(flow_->stage(), Stage::Starting);
  EXPECT_EQ(api_.remembered, "Somchai");
  EXPECT_EQ(api_.started_as, std::vector<QString>{"Somchai"});

  auto share = api_.answerStart();
  EXPECT_EQ(flow_->stage(), Stage::Waiting);
  EXPECT_EQ(flow_->code(), QString());
  EXPECT_EQ(flow_->link(), share->link_text);
  answer<QString>(share->code, QStringLiteral("123456789012"));
  EXPECT_EQ(flow_->code(), "123456789012");

  share->staff_name = QStringLiteral("Ploy");
  answer<api::PeerInfo>(share->request, test::peer("Nok", "Nok's phone"));
  EXPECT_EQ(flow_->stage(), Stage::Deciding);
  EXPECT_FALSE(flow_->control());
  EXPECT_EQ(flow_->requesterName(), "Ploy · Nok's phone");
  EXPECT_EQ(flow_->badgeName(), "Ploy");
  EXPECT_TRUE(flow_->staff());

  flow_->setControl(true);
  flow_->setClipboard(true);
  flow_->approve();
  EXPECT_TRUE(flow_->busy());
  EXPECT_EQ(share->approved_with, std::make_pair(true, true));
  answer<api::ConnectionPath>(share->approval, api::ConnectionPath::wssRelay);
  EXPECT_EQ(flow_->stage(), Stage::Sharing);
  EXPECT_EQ(flow_->path(), ShareFlow::Path::ServerFallback);
  EXPECT_FALSE(flow_->connected());

  clock_.advance(2s);
  answer<void>(share->first_frame, {});
  EXPECT_TRUE(flow_->connected());
  EXPECT_EQ(share->tray_text, "Nok is controlling this device");  // the typed name, never the staff name
  clock_.advance(61s);
  EXPECT_EQ(flow_->sharingTime(), 61'000);

  const int stops_before = share->stops;
  answer<void>(share->ended, {});
  EXPECT_EQ(flow_->stage(), Stage::Ended);
  EXPECT_GT(share->stops, stops_before);
  EXPECT_EQ(notices(), std::vector{ShareNotice::failed(ShareFailure::peerLeft)});
  EXPECT_GT(changed.count(), 0);
}

TEST_F(ShareFlowTest, AStaleStartIsStoppedAndNeverShown) {
  struct Case {
    const char* name;
    std::function<void(ShareFlow&)> overtake;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a second start", [](ShareFlow& f) { f.start(QStringLiteral("Second")); }},
           {"a renewal while starting", [](ShareFlow& f) { f.renew(QStringLiteral("Second")); }},
       }) {
    SCOPED_TRACE(c.name);
    test::FakeQuickShareApi api;
    ShareFlow flow(api, clock_, QString());
    flow.start(QStringLiteral("First"));
    c.overtake(flow);
    auto stale = api.answerStart();
    EXPECT_EQ(stale->stops, 1);
    EXPECT_EQ(flow.stage(), Stage::Starting);
    EXPECT_EQ(flow.link(), QString());
    EXPECT_FALSE(stale->request);  // nothing waits on the stale share
    auto fresh = api.answerStart();
    EXPECT_EQ(flow.stage(), Stage::Waiting);
    EXPECT_EQ(fresh->stops, 0);
    EXPECT_EQ(flow.name(), "Second");
  }
}

TEST_F(ShareFlowTest, AShareThatArrivesAfterTheFlowIsGoneIsStopped) {
  auto flow = std::make_unique<ShareFlow>(api_, clock_, QString());
  flow->start(QStringLiteral("Gone"));
  flow.reset();
  EXPECT_EQ(api_.answerStart()->stops, 1);
}

TEST_F(ShareFlowTest, AWithdrawalIsIgnoredWhileAnApprovalIsUnderWay) {
  auto share = deciding();
  flow_->approve();
  answer<bool>(share->withdrawn, true);
  EXPECT_EQ(flow_->stage(), Stage::Deciding);
  EXPECT_TRUE(notices().empty());
  flow_->approve();  // busy: no second approval
  flow_->reject();
  EXPECT_FALSE(share->rejection);
  answer<api::ConnectionPath>(share->approval, api::ConnectionPath::unknown);
  EXPECT_EQ(flow_->stage(), Stage::Sharing);
  EXPECT_EQ(flow_->path(), ShareFlow::Path::Server);
}

// A declined request voided the way it came, and an approval that did not go through used the share up: the page
// shows a new share's code, never the used one with its countdown, and says why the code changed. A new code the
// user asked for needs no word.
TEST_F(ShareFlowTest, ADeclinedOrUnapprovedRequestBringsANewShareWithANewCode) {
  struct Case {
    const char* name;
    std::function<void(FakeSharing&)> end;
    std::vector<ShareNotice> told;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"declined",
            [this](FakeSharing& share) {
              flow_->reject();
              answer<void>(share.rejection, {});
            },
            {}},
           {"the decline failed",
            [this](FakeSharing& share) {
              flow_->reject();
              answer<void>(share.rejection, std::unexpected(ShareFailure::network));
            },
            {ShareNotice::failed(ShareFailure::network)}},
           {"the approval cancelled",
            [this](FakeSharing& share) {
              flow_->approve();
              answer<api::ConnectionPath>(share.approval, std::unexpected(ShareFailure::cancelled));
            },
            {}},
       }) {
    SCOPED_TRACE(c.name);
    fresh();
    auto share = deciding();
    EXPECT_FALSE(flow_->usedCodeReplaced());
    c.end(*share);
    EXPECT_EQ(flow_->stage(), Stage::Starting);
    EXPECT_EQ(flow_->code(), QString());
    EXPECT_EQ(flow_->requesterName(), QString());
    EXPECT_FALSE(flow_->busy());
    EXPECT_EQ(share->stops, 1);
    ASSERT_EQ(api_.starts.size(), 1u) << "a new share is started";
    auto renewed = api_.answerStart();
    EXPECT_EQ(flow_->stage(), Stage::Waiting);
    EXPECT_EQ(flow_->name(), "Somchai");
    EXPECT_EQ(renewed->code_requests, 1);
    answer<QString>(renewed->code, QStringLiteral("210987654321"));
    EXPECT_EQ(flow_->code(), "210987654321");
    EXPECT_TRUE(flow_->usedCodeReplaced());
    EXPECT_EQ(notices(), c.told);

    // "Create new" is the user's own wish.
    flow_->renew();
    EXPECT_FALSE(flow_->usedCodeReplaced());
    api_.answerStart();
  }
}

// A withdrawn request used up nothing but a code it came by: the share waits again with the link the sharer may
// have sent, and its code is asked for again. The core answers with the code on screen while it works, so after a
// request by link nothing changes; after one by the code a new code shows and the card says why.
TEST_F(ShareFlowTest, AWithdrawnRequestKeepsTheShareAndReplacesOnlyAUsedCode) {
  struct Case {
    const char* name;
    QString answered;  // the core's answer to the code asked for again
    bool replaced;
  };
  for (const Case& c : std::initializer_list<Case>{{"it came by the link", "123456789012", false},
                                                   {"it came by the code", "210987654321", true}}) {
    SCOPED_TRACE(c.name);
    fresh();
    auto share = deciding();
    answer<bool>(share->withdrawn, true);
    EXPECT_EQ(notices(), std::vector<ShareNotice>({ShareNotice::requestWithdrawn()}));
    EXPECT_EQ(flow_->stage(), Stage::Waiting);
    EXPECT_EQ(flow_->requesterName(), QString());
    EXPECT_EQ(flow_->sharingHandle(), share) << "the same share, with its link";
    EXPECT_EQ(flow_->link(), share->link_text);
    EXPECT_EQ(share->stops, 0);
    EXPECT_TRUE(api_.starts.empty()) << "no new share";
    EXPECT_TRUE(share->request) << "it waits for the next request";
    EXPECT_EQ(share->code_requests, 2);
    answer<QString>(share->code, c.answered);
    EXPECT_EQ(flow_->code(), c.answered);
    EXPECT_EQ(flow_->usedCodeReplaced(), c.replaced);

    // The next request is decided as the first was.
    answer<api::PeerInfo>(share->request, test::peer("Dao", "Dao's laptop"));
    EXPECT_EQ(flow_->stage(), Stage::Deciding);
    EXPECT_EQ(flow_->requesterName(), "Dao · Dao's laptop");
  }
}

// A code that could not be got stays offered to be asked for again, by the user, after a withdrawal too.
TEST_F(ShareFlowTest, AWithdrawalAsksNoCodeWhileTheCodeFailed) {
  auto share = waiting();
  answer<QString>(share->code, std::unexpected(ShareFailure::network));
  answer<api::PeerInfo>(share->request, test::peer("Nok", "Nok's phone"));
  answer<bool>(share->withdrawn, true);
  EXPECT_EQ(flow_->stage(), Stage::Waiting);
  EXPECT_TRUE(flow_->codeFailed());
  EXPECT_EQ(share->code_requests, 1);
  EXPECT_FALSE(flow_->usedCodeReplaced());
}

TEST_F(ShareFlowTest, StoppingEndsWithoutANoticeFromEveryStage) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<FakeSharing>(ShareFlowTest&)> reach;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"starting", [](ShareFlowTest& t) {
              t.flow_->start(QStringLiteral("Somchai"));
              return std::shared_ptr<FakeSharing>();
            }},
           {"waiting", [](ShareFlowTest& t) { return t.waiting(); }},
           {"deciding", [](ShareFlowTest& t) { return t.deciding(); }},
           {"sharing", [](ShareFlowTest& t) { return t.sharing(); }},
       }) {
    SCOPED_TRACE(c.name);
    auto share = c.reach(*this);
    notices_.clear();
    flow_->stop();
    EXPECT_EQ(flow_->stage(), Stage::Ended);
    if (share) {
      EXPECT_GE(share->stops, 1);
      // The core's waits then fail; none of that reaches the user.
      for (ShareDone<void>* wait : {&share->first_frame, &share->ended})
        if (*wait) answer<void>(*wait, std::unexpected(ShareFailure::cancelled));
      if (share->request) answer<api::PeerInfo>(share->request, std::unexpected(ShareFailure::cancelled));
      if (share->withdrawn) answer<bool>(share->withdrawn, std::unexpected(ShareFailure::cancelled));
    } else {
      EXPECT_EQ(api_.answerStart()->stops, 1);
    }
    EXPECT_TRUE(notices().empty());
    fresh();
  }
}

TEST_F(ShareFlowTest, AFailedStopStillEndsTheFlow) {
  for (auto reach : {&ShareFlowTest::deciding, &ShareFlowTest::sharing}) {
    auto share = (this->*reach)();
    share->stop_failure = ShareFailure::network;
    flow_->stop();
    EXPECT_EQ(flow_->stage(), Stage::Ended);
    EXPECT_TRUE(notices().empty());
    fresh();
  }
  auto share = waiting();
  share->stop_failure = ShareFailure::network;
  flow_->stop();
  EXPECT_EQ(flow_->stage(), Stage::Ended);
}

TEST_F(ShareFlowTest, ATrayStopWhileSharingEndsTheFlow) {
  auto share = sharing();
  share->stop_request();
  EXPECT_EQ(flow_->stage(), Stage::Ended);
  EXPECT_TRUE(notices().empty());
}

// The tray's line about the share follows a change of language once the window is in the tray; before, the move
// to the tray carries the text in the language of that moment, and after the end nothing more is said.
TEST_F(ShareFlowTest, TheTrayTextFollowsAChangeOfLanguage) {
  auto share = sharing();
  language_.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(share->tray_text, QString());  // still on the screen: nothing to replace
  answer<void>(share->first_frame, {});
  EXPECT_EQ(share->tray_text, QString::fromUtf8("Nok กำลังควบคุมเครื่องนี้"));
  struct Case {
    LanguageSetting::Language language;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {LanguageSetting::Language::Lo, "Nok ກຳລັງຄວບຄຸມເຄື່ອງນີ້"},
           {LanguageSetting::Language::En, "Nok is controlling this device"},
           {LanguageSetting::Language::Th, "Nok กำลังควบคุมเครื่องนี้"},
       }) {
    language_.choose(c.language);
    EXPECT_EQ(share->tray_text, QString::fromUtf8(c.text)) << texts_.localeName().toStdString();
  }
  answer<void>(share->ended, {});
  EXPECT_EQ(flow_->stage(), Stage::Ended);
  language_.choose(LanguageSetting::Language::En);
  EXPECT_EQ(share->tray_text, QString::fromUtf8("Nok กำลังควบคุมเครื่องนี้"));
}

TEST_F(ShareFlowTest, TheSessionsFilesShowWhileSharingAndTheirProblemsBecomeNoticesUntilTheEnd) {
  auto share = deciding();
  FakeDevice device;
  share->session_files = std::make_unique<SessionFiles>(std::make_unique<FakeLink>(), device);
  SessionFiles* files = share->session_files.get();
  EXPECT_EQ(flow_->files(), nullptr);
  flow_->approve();
  answer<api::ConnectionPath>(share->approval, api::ConnectionPath::direct);
  EXPECT_EQ(flow_->files(), files);

  device.picked = PickedFiles(6, PickedLocalFile{.name = "a.txt", .size = 1, .path = {}, .descriptor = {}});
  files->pickAndOffer();
  EXPECT_EQ(notices(), std::vector{ShareNotice::ready("You can send up to 5 files at a time. Choose again.")});

  notices_.clear();
  flow_->stop();
  EXPECT_EQ(flow_->files(), nullptr);
  files->pickAndOffer();
  EXPECT_TRUE(notices().empty());
}

// The add-on lets a controller reach administrator windows, which only Windows has: elsewhere its warning never
// shows, whatever the core says of them.
TEST_F(ShareFlowTest, TheAddOnWarningShowsOnlyOnASystemWithAdministratorWindows) {
  struct Case {
    const char* os;
    bool reachable;
    bool warning;
  };
  for (const Case& c : {Case{"Windows", false, true}, Case{"Windows", true, false}, Case{"Linux", false, false},
                        Case{"Linux", true, false}}) {
    api_.os = c.os;
    fresh();
    auto share = deciding();
    share->admin_windows_reachable = c.reachable;
    flow_->approve();
    answer<api::ConnectionPath>(share->approval, api::ConnectionPath::direct);
    EXPECT_EQ(flow_->addOnWarning(), c.warning) << c.os << " reachable " << c.reachable;
    flow_->stop();
  }
}

TEST_F(ShareFlowTest, RenewingStopsTheShareAndStartsANewOne) {
  auto first = waiting();
  answer<QString>(first->code, QStringLiteral("123456789012"));
  flow_->renew();
  EXPECT_EQ(first->stops, 1);
  EXPECT_EQ(flow_->stage(), Stage::Starting);
  EXPECT_EQ(flow_->code(), QString());
  auto second = api_.answerStart();
  answer<QString>(second->code, QStringLiteral("999988887777"));
  EXPECT_EQ(flow_->code(), "999988887777");
  EXPECT_EQ(api_.started_as, (std::vector<QString>{"Somchai", "Somchai"}));
  // A late answer of the first share changes nothing.
  answer<api::PeerInfo>(first->request, test::peer("Late"));
  EXPECT_EQ(flow_->stage(), Stage::Waiting);
  flow_->renew(QStringLiteral("New name"));
  api_.answerStart();
  EXPECT_EQ(flow_->name(), "New name");
  EXPECT_EQ(api_.remembered, "New name");
}

TEST_F(ShareFlowTest, FailuresEndTheFlowOrAreToldAsTheTableSays) {
  struct Case {
    const char* name;
    std::function<void(ShareFlowTest&)> run;
    Stage stage;
    std::vector<ShareNotice> told;
  };
  const auto failed = [](ShareFailure f) { return std::vector{ShareNotice::failed(f)}; };
  for (const Case& c : std::initializer_list<Case>{
           {"start fails",
            [](ShareFlowTest& t) {
              t.flow_->start(QStringLiteral("A"));
              auto done = std::move(t.api_.starts.front());
              t.api_.starts.pop_front();
              done(std::unexpected(ShareFailure::network));
            },
            Stage::Ended, failed(ShareFailure::network)},
           {"code fails: the share goes on",
            [](ShareFlowTest& t) {
              auto share = t.waiting();
              answer<QString>(share->code, std::unexpected(ShareFailure::rateLimited));
              EXPECT_TRUE(t.flow_->codeFailed());
              t.flow_->requestCodeAgain();
              EXPECT_FALSE(t.flow_->codeFailed());
              answer<QString>(share->code, QStringLiteral("123456789012"));
              EXPECT_EQ(t.flow_->code(), "123456789012");
            },
            Stage::Waiting, failed(ShareFailure::rateLimited)},
           {"the wait for a request fails",
            [](ShareFlowTest& t) {
              answer<api::PeerInfo>(t.waiting()->request, std::unexpected(ShareFailure::shareVoided));
            },
            Stage::Ended, failed(ShareFailure::shareVoided)},
           {"the withdrawal wait fails",
            [](ShareFlowTest& t) { answer<bool>(t.deciding()->withdrawn, std::unexpected(ShareFailure::network)); },
            Stage::Ended, failed(ShareFailure::network)},
           {"approval cancelled: a new share",
            [](ShareFlowTest& t) {
              auto share = t.deciding();
              t.flow_->approve();
              answer<api::ConnectionPath>(share->approval, std::unexpected(ShareFailure::cancelled));
              EXPECT_FALSE(t.flow_->busy());
            },
            Stage::Starting, {}},
           {"approval fails otherwise",
            [](ShareFlowTest& t) {
              auto share = t.deciding();
              t.flow_->approve();
              answer<api::ConnectionPath>(share->approval, std::unexpected(ShareFailure::noPath));
              EXPECT_GE(share->stops, 1);
            },
            Stage::Ended, failed(ShareFailure::noPath)},
           {"decline fails: told, a new share",
            [](ShareFlowTest& t) {
              auto share = t.deciding();
              t.flow_->reject();
              answer<void>(share->rejection, std::unexpected(ShareFailure::network));
            },
            Stage::Starting, failed(ShareFailure::network)},
           {"the viewer never shows a picture",
            [](ShareFlowTest& t) {
              answer<void>(t.sharing()->first_frame, std::unexpected(ShareFailure::firstFrameTimeout));
            },
            Stage::Ended, failed(ShareFailure::firstFrameTimeout)},
           {"the session fails",
            [](ShareFlowTest& t) {
              auto share = t.sharing();
              answer<void>(share->first_frame, {});
              answer<void>(share->ended, std::unexpected(ShareFailure::peerAwayTooLong));
            },
            Stage::Ended, failed(ShareFailure::peerAwayTooLong)},
       }) {
    SCOPED_TRACE(c.name);
    c.run(*this);
    EXPECT_EQ(flow_->stage(), c.stage);
    EXPECT_EQ(notices(), c.told);
    // A new share that a row left starting belongs to no later row.
    api_.starts.clear();
    fresh();
  }
}

TEST_F(ShareFlowTest, TheCodeExpiresFiftyMillisecondsLateOnScreenAndCannotBeCopiedThen) {
  auto share = waiting(clock_.now() + 3s);
  answer<QString>(share->code, QStringLiteral("123456789012"));
  QSignalSpy time(flow_.get(), &ShareFlow::timeChanged);
  EXPECT_TRUE(flow_->hasExpiry());
  EXPECT_EQ(flow_->timeLeft(), 3000);
  EXPECT_TRUE(flow_->copyCode());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "123456789012");
  EXPECT_TRUE(flow_->copyLink());
  EXPECT_EQ(share->links_sent, 1);

  clock_.advance(1s);
  EXPECT_EQ(time.count(), 1);  // the countdown ticks each second
  EXPECT_EQ(flow_->timeLeft(), 2000);
  clock_.advance(2s);
  EXPECT_EQ(time.count(), 3);
  clock_.advance(49ms);
  EXPECT_EQ(time.count(), 3);
  clock_.advance(1ms);
  EXPECT_EQ(time.count(), 4);  // the expiry itself, 50 ms after the time
  EXPECT_TRUE(flow_->expired());
  EXPECT_FALSE(flow_->canCopyCode());
  EXPECT_FALSE(flow_->canCopyLink());
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  EXPECT_FALSE(flow_->copyCode());
  EXPECT_FALSE(flow_->copyLink());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
  EXPECT_EQ(share->links_sent, 1);
}

TEST_F(ShareFlowTest, AShareWithoutExpiryNeverExpires) {
  auto share = waiting();
  answer<QString>(share->code, QStringLiteral("123456789012"));
  QSignalSpy time(flow_.get(), &ShareFlow::timeChanged);
  clock_.advance(24h);
  EXPECT_FALSE(flow_->hasExpiry());
  EXPECT_FALSE(flow_->expired());
  EXPECT_TRUE(flow_->canCopyCode());
  EXPECT_EQ(time.count(), 0);
}

TEST_F(ShareFlowTest, OwnDeviceFlowsNeverWaitForASecondRequest) {
  auto asked = std::make_shared<FakeSharing>();
  auto request = ShareFlow::forRequest(api_, clock_, QStringLiteral("key"), true, asked, test::peer("Laptop"));
  EXPECT_EQ(request->stage(), Stage::Deciding);
  EXPECT_TRUE(request->control());
  request->reject();
  answer<void>(asked->rejection, {});
  EXPECT_EQ(request->stage(), Stage::Ended);
  EXPECT_EQ(asked->stops, 1);

  auto entered = std::make_shared<FakeSharing>();
  auto approved =
      ShareFlow::approved(api_, clock_, true, false, entered, test::peer("Laptop"), api::ConnectionPath::quicRelay);
  EXPECT_EQ(approved->stage(), Stage::Sharing);
  EXPECT_FALSE(approved->clipboard());
  EXPECT_EQ(approved->path(), ShareFlow::Path::Server);
  answer<void>(entered->first_frame, {});
  EXPECT_EQ(entered->tray_text, "Laptop is viewing this screen");
}

TEST_F(ShareFlowTest, ActiveShareLetsGoOfAnEndedFlow) {
  ActiveShare active;
  auto flow = std::make_unique<ShareFlow>(api_, clock_, QString());
  ShareFlow* running = flow.get();
  active.begin(std::move(flow));
  EXPECT_EQ(active.flow(), running);
  running->start(QStringLiteral("Somchai"));
  running->stop();
  EXPECT_EQ(active.flow(), nullptr);
  api_.answerStart();
}

TEST_F(ShareFlowTest, AShareGoesUnderTheAccountsNameWhenTheAccountNamesThisSide) {
  struct Case {
    const char* name;
    bool account;
    const char* shown;
    const char* sent;
    const char* remembered;
  };
  for (const Case& c : {Case{"named by the account", true, "Ann · Office", "Ann", ""},
                        Case{"signed out or no display name", false, "Somchai", "Somchai", "Somchai"}}) {
    SCOPED_TRACE(c.name);
    api_.remembered.clear();
    api_.started_as.clear();
    test::AccountIdentity self;
    self.account = c.account;
    ShareFlow flow(api_, clock_, QString(), &self);
    flow.start(QStringLiteral("Somchai"));
    EXPECT_EQ(flow.name(), c.shown);
    EXPECT_EQ(flow.fromAccount(), c.account);
    EXPECT_EQ(api_.started_as, std::vector<QString>{c.sent});
    EXPECT_EQ(api_.remembered, c.remembered) << "the account's name is not remembered as a typed one";
    flow.stop();
  }
}

TEST_F(ShareFlowTest, TheRequestersPhotoReachesTheBadge) {
  const std::string no_picture = "not a jpeg";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> photo;
    bool shown;
  };
  for (const Case& c : {Case{"a photo", test::photo(Qt::darkCyan), true}, Case{"no photo", {}, false},
                        Case{"bytes that are no picture", {no_picture.begin(), no_picture.end()}, false}}) {
    SCOPED_TRACE(c.name);
    fresh();
    auto share = waiting();
    api::PeerInfo nok = test::peer("Nok");
    nok.photo = c.photo;
    answer<api::PeerInfo>(share->request, nok);
    EXPECT_EQ(flow_->requesterPhoto().startsWith("data:image/png;base64,"), c.shown);
    EXPECT_EQ(flow_->requesterPhoto().isEmpty(), !c.shown);
    flow_->stop();
  }
}

}  // namespace
}  // namespace varno::app
