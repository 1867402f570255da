#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "account/testing/account_test_support.h"
#include "home/incoming_links.h"
#include "home/link_taker.h"
#include "home/remote_asker.h"
#include "sharing/share_failure_text.h"
#include "unattended/unattended_secret_ask.h"
#include "own_devices_fakes.h"
#include "qt_test_app.h"
#include "sharing_fakes.h"
#include "viewer/remotes.h"
#include "viewer/testing/fake_joining_handle.h"

namespace varno::app {
namespace {

const QString prefix = "https://varno.example/j/";
const QString link = "https://varno.example/j/123456789012#abc";

class FakeStarter final : public JoinStarter {
 public:
  QStringList started;
  QStringList remembered;
  QString suggested = "Bo";
  std::optional<JoinDone<std::shared_ptr<JoiningHandle>>> done;
  std::pair<QByteArray, QByteArray> ownKeys;
  bool tokenGiven = false;

  void startJoin(const QString& code_or_link, const QString& access_token,
                 JoinDone<std::shared_ptr<JoiningHandle>> answer) override {
    started << code_or_link;
    tokenGiven = !access_token.isEmpty();
    done = std::move(answer);
  }
  void startJoinOwnDevice(const QString& device_id, const QString& access_token, const QByteArray& private_key,
                          const QByteArray& peer_public_key, JoinDone<std::shared_ptr<JoiningHandle>> answer) override {
    started << "own " + device_id;
    ownKeys = {private_key, peer_public_key};
    tokenGiven = !access_token.isEmpty();
    done = std::move(answer);
  }
  [[nodiscard]] QString suggestedName() const override { return suggested; }
  void rememberName(const QString& name) override { remembered << name; }

  void answer(JoinOutcome<std::shared_ptr<JoiningHandle>> outcome) {
    ASSERT_TRUE(done);
    (*std::exchange(done, std::nullopt))(std::move(outcome));
  }
};

class FakeIdentity final : public AskerIdentity {
 public:
  bool account = false;
  std::optional<QString> badge;
  QStringList badges_asked;

  [[nodiscard]] bool fromAccount() const override { return account; }
  [[nodiscard]] QString seenAs() const override { return "Cy · laptop"; }
  void staffBadge(const QString& join_id, std::move_only_function<void(std::optional<QString>)> done) override {
    badges_asked << join_id;
    done(badge);
  }
  [[nodiscard]] api::PeerInfo details(const QString& staff_badge, const QString& typed_name) const override {
    return {.typed_name = (account ? "account" : typed_name.toStdString()), .staff_badge = staff_badge.toStdString()};
  }
};

class RemoteAskerTest : public ::testing::Test {
 protected:
  std::unique_ptr<RemoteAsker> make() {
    return std::make_unique<RemoteAsker>(starter, identity, clock, prefix,
                                         [this](RemoteRequest::Entry entry) { entered.push_back(entry.control); });
  }

  // Lets the started join arrive and its request go out.
  std::shared_ptr<FakeJoiningHandle> join(RemoteAsker& asker) {
    auto joining = std::make_shared<FakeJoiningHandle>();
    starter.answer(std::shared_ptr<JoiningHandle>(joining));
    EXPECT_NE(asker.request(), nullptr);
    if (asker.request()) asker.request()->send();
    return joining;
  }

  QApplication& app = test::qt_app();
  FakeStarter starter;
  FakeIdentity identity;
  varno::test::FakeClock clock;
  IncomingLinks links{nullptr, prefix};
  std::vector<bool> entered;
};

TEST_F(RemoteAskerTest, AsksForTheTrimmedTargetUnderTheRememberedName) {
  auto asker = make();
  EXPECT_EQ(asker->name(), "Bo");
  asker->askTarget("   ");
  EXPECT_TRUE(starter.started.isEmpty());
  EXPECT_FALSE(asker->busy());

  asker->askTarget("  123 456 789 \n");
  EXPECT_EQ(starter.started, QStringList({"123 456 789"}));
  EXPECT_TRUE(asker->busy());
  asker->askTarget("999");  // one ask at a time
  EXPECT_EQ(starter.started, QStringList({"123 456 789"}));

  auto joining = join(*asker);
  EXPECT_EQ(starter.remembered, QStringList({"Bo"}));
  EXPECT_EQ(joining->take(), QStringList({"request Bo"}));
  (*std::exchange(joining->request, std::nullopt))(false);
  EXPECT_EQ(entered, std::vector<bool>({false}));
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(asker->request()->stage(), RemoteRequest::Stage::Entered);
}

TEST_F(RemoteAskerTest, WithoutANameTheAskWaitsForOne) {
  starter.suggested = "  ";
  auto asker = make();
  asker->askTarget("123");
  EXPECT_TRUE(asker->needsName());
  EXPECT_TRUE(starter.started.isEmpty());
  asker->dismissName();
  EXPECT_FALSE(asker->needsName());
  asker->giveName("   ");
  EXPECT_TRUE(starter.started.isEmpty());

  asker->askTarget("456");
  asker->giveName("  Dee ");
  EXPECT_FALSE(asker->needsName());
  EXPECT_EQ(asker->name(), "Dee");
  EXPECT_EQ(starter.started, QStringList({"456"}));
  auto joining = join(*asker);
  EXPECT_EQ(starter.remembered, QStringList({"Dee"}));
  EXPECT_EQ(joining->take(), QStringList({"request Dee"}));
}

TEST_F(RemoteAskerTest, AnAccountNameNeedsNoTypedNameAndAStaffAccountSendsItsBadge) {
  struct Case {
    const char* name;
    std::optional<QString> badge;
    std::string sent_badge;
  };
  for (const Case& c : std::initializer_list<Case>{{"staff", QString("Support team"), " badge Support team"},
                                                    {"not staff", std::nullopt, ""}}) {
    starter = FakeStarter();
    starter.suggested = "";
    identity.account = true;
    identity.badge = c.badge;
    identity.badges_asked.clear();
    auto asker = make();
    EXPECT_EQ(asker->name(), "Cy · laptop") << c.name;
    EXPECT_TRUE(asker->namedByAccount()) << c.name;
    asker->askTarget("123");
    EXPECT_FALSE(asker->needsName()) << c.name;
    auto joining = std::make_shared<FakeJoiningHandle>();
    starter.answer(std::shared_ptr<JoiningHandle>(joining));
    EXPECT_TRUE(starter.remembered.isEmpty()) << c.name;
    asker->request()->send();
    EXPECT_EQ(identity.badges_asked, QStringList({"join-1"})) << c.name;
    EXPECT_EQ(joining->take(), QStringList({QString::fromStdString("request account" + c.sent_badge)})) << c.name;
  }
}

TEST_F(RemoteAskerTest, AFailedStartEndsTheAskWithItsReason) {
  auto asker = make();
  asker->askTarget("123");
  starter.answer(std::unexpected(api::ShareFailure::invalidTarget));
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(asker->failure(), api::ShareFailure::invalidTarget);
  EXPECT_FALSE(asker->brokenAsk());
  EXPECT_EQ(asker->request(), nullptr);
  EXPECT_TRUE(starter.remembered.isEmpty());

  asker->askTarget("123");
  starter.answer(std::unexpected(BrokenCall{"panic"}));
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(asker->failure(), std::nullopt);
  EXPECT_TRUE(asker->brokenAsk());
}

// The field that held a code or link is told once its join started and the request took it, not when the start
// failed, so that a wrong code stays to be mended.
TEST_F(RemoteAskerTest, TheCodeIsTakenOnlyByAJoinThatStarted) {
  auto asker = make();
  QSignalSpy taken(asker.get(), &RemoteAsker::targetTaken);
  asker->askTarget(" 1000 4914 3915 ");
  starter.answer(std::unexpected(api::ShareFailure::invalidTarget));
  EXPECT_EQ(taken.count(), 0);

  asker->askTarget(" 1000 4914 3915 ");
  EXPECT_EQ(taken.count(), 0);
  join(*asker);
  ASSERT_EQ(taken.count(), 1);
  EXPECT_EQ(taken.at(0).at(0).toString(), "1000 4914 3915");
}

TEST_F(RemoteAskerTest, AJoinThatArrivesAfterTheHomeWentAwayIsStopped) {
  auto asker = make();
  asker->askTarget("123");
  auto done = std::move(*starter.done);
  asker.reset();
  auto joining = std::make_shared<FakeJoiningHandle>();
  done(std::shared_ptr<JoiningHandle>(joining));
  EXPECT_EQ(joining->take(), QStringList({"stop"}));
}

// A link from outside would send this side's name and device to whoever made it: it is only offered.
TEST_F(RemoteAskerTest, ALinkFromOutsideJoinsOnlyAfterTheUserSaysYes) {
  links.arrived("varno://j/123456789012#abc");
  auto asker = make();
  LinkTaker taker(links, *asker);
  EXPECT_EQ(taker.offeredLink(), "") << "nothing is offered before the home page is there to offer it";
  EXPECT_TRUE(links.pending());
  taker.start();
  EXPECT_EQ(taker.offeredLink(), link);
  EXPECT_FALSE(links.pending());
  EXPECT_TRUE(starter.started.isEmpty());
  EXPECT_FALSE(asker->busy());
  taker.decline();
  EXPECT_EQ(taker.offeredLink(), "");
  EXPECT_TRUE(starter.started.isEmpty());

  links.arrived(link);
  EXPECT_EQ(taker.offeredLink(), link);
  EXPECT_TRUE(starter.started.isEmpty());
  taker.accept();
  EXPECT_EQ(taker.offeredLink(), "");
  EXPECT_EQ(starter.started, QStringList({link}));

  // A link that arrives during an ask waits until the ask is over, and is then offered, not joined.
  const QString second = "https://varno.example/j/999999999999#xyz";
  links.arrived(second);
  EXPECT_EQ(taker.offeredLink(), "");
  EXPECT_TRUE(links.pending());
  auto joining = join(*asker);
  asker->request()->cancel();
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(taker.offeredLink(), second);
  EXPECT_EQ(starter.started, QStringList({link}));
}


// A link that arrives while another is offered waits for the user's answer to the first, whichever it is, so the
// offer never changes under the user's hand.
TEST_F(RemoteAskerTest, ALinkThatArrivesDuringAnOfferWaitsForItsAnswer) {
  const QString first = "https://varno.example/j/111111111111#one", second = "https://varno.example/j/222222222222#two",
                third = "https://varno.example/j/333333333333#three";
  starter.suggested = "";
  auto asker = make();
  LinkTaker taker(links, *asker);
  taker.start();
  links.arrived(first);
  links.arrived(second);
  EXPECT_EQ(taker.offeredLink(), first);
  taker.decline();
  EXPECT_EQ(taker.offeredLink(), second);

  links.arrived(third);
  EXPECT_EQ(taker.offeredLink(), second);
  taker.accept();
  EXPECT_TRUE(asker->needsName());
  EXPECT_EQ(taker.offeredLink(), "") << "the name is asked for first";
  asker->dismissName();
  EXPECT_EQ(taker.offeredLink(), third);
  EXPECT_TRUE(starter.started.isEmpty());
}

// A text longer than any code or link is neither asked for nor offered: the user is told why.
TEST_F(RemoteAskerTest, TextsLongerThanAnyCodeOrLinkAreRefusedWithAWord) {
  auto asker = make();
  LinkTaker taker(links, *asker);
  taker.start();
  QSignalSpy said(asker.get(), &RemoteAsker::said);
  QSignalSpy linkSaid(&taker, &LinkTaker::said);
  const QString longest = prefix + QString(max_join_part, u'1') + "/#" + QString(max_join_part, u'a');
  links.arrived("  " + longest + "\n");
  EXPECT_EQ(taker.offeredLink(), prefix + QString(max_join_part, u'1') + "#" + QString(max_join_part, u'a'));
  taker.decline();
  EXPECT_EQ(said.count() + linkSaid.count(), 0);

  struct Case {
    const char* name;
    QString text;
    bool typed;
    bool told;  // else dropped without a word, as any text that is no link
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a 4 KB code typed", QString(4096, u'1'), true, true},
           {"one character beyond the longest link, typed", longest + "a", true, true},
           {"a 4 KB link from outside", "varno://j/" + QString(4096, u'1') + "#abc", false, true},
           {"a link with an id beyond any share's", "varno://j/" + QString(max_join_part + 1, u'1') + "#abc", false,
            false},
       }) {
    SCOPED_TRACE(c.name);
    said.clear();
    linkSaid.clear();
    if (c.typed) {
      asker->askTarget(c.text);
    } else {
      links.arrived(c.text);
    }
    EXPECT_TRUE(starter.started.isEmpty());
    EXPECT_EQ(taker.offeredLink(), "");
    EXPECT_FALSE(links.pending());
    QSignalSpy& told = c.typed ? said : linkSaid;
    EXPECT_EQ((c.typed ? linkSaid : said).count(), 0);
    ASSERT_EQ(told.count(), c.told ? 1 : 0);
    if (c.told) {
      EXPECT_EQ(told[0][0].toString(), qtTrId("joinTooLong"));
    }
  }
}

// Own devices over the test account service: a laptop that lets the account's devices in with a password, and a
// phone that only asks for approval.
class RemoteAskerOwnTest : public RemoteAskerTest {
 protected:
  void SetUp() override {
    signIn(desk);
    signIn(laptop);
    signIn(phone);
    ASSERT_TRUE(test::call<TotpEnrolment>([&](auto done) { laptop.startTotp(std::move(done)); }));
    const QString code = QString::fromStdString(server.totp_now("den@example.com"));
    ASSERT_TRUE(test::call<void>([&](auto done) { laptop.confirmTotp(code, std::move(done)); }));
    ASSERT_TRUE(test::call<void>([&](auto done) { laptop.setUnattended(QStringLiteral("password"), std::move(done)); }));
    asker = make();
    asker->setAccount(&desk);
    asker->setShownDevices([this] { return shown; });
    asker->setSecretAsk(&secrets);
  }
  void signIn(AccountSession& session) {
    const auto challenge = test::call<OtpChallenge>([&](auto done) {
      session.requestOtp(OtpChannel::email, QStringLiteral("den@example.com"), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server.last_code("den@example.com"));
    ASSERT_TRUE(test::call<void>([&](auto done) { session.verifyOtp(challenge->otpId, code, std::move(done)); }));
    // Describing the device hands the account its key, which an ask to it needs.
    ASSERT_TRUE(test::call<void>([&](auto done) { session.describeThisDevice(QStringLiteral("Den's"), std::move(done)); }));
  }
  // The device's id as the account lists it.
  QString idOf(const QString& platform) {
    const auto devices = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); });
    for (const auto& device : devices.value_or(QList<MyDevice>{}))
      if (device.platform == platform) return device.deviceId;
    ADD_FAILURE() << "no device of " << platform.toStdString();
    return {};
  }
  bool waitForStart() { return QTest::qWaitFor([&] { return starter.done.has_value(); }, 60000); }
  bool waitForSecret() { return QTest::qWaitFor([&] { return !secrets.deviceName().isEmpty(); }, 60000); }
  QString wrongCode() {
    const QString right = QString::fromStdString(server.totp_now("den@example.com"));
    return right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
  }

  fixture::AccountServer server;
  HttpAccountApi api{QString::fromStdString(server.url())};
  test::NamedDevice deskDevice{QStringLiteral("desk-0000000000000000000000000000")};
  test::NamedDevice laptopDevice{QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows")};
  test::NamedDevice phoneDevice{QStringLiteral("phone-00000000000000000000000000"), QStringLiteral("android")};
  AccountSession desk{api, deskDevice};
  AccountSession laptop{api, laptopDevice};
  AccountSession phone{api, phoneDevice};
  UnattendedSecretAsk secrets;
  std::unique_ptr<RemoteAsker> asker;
  // The devices as the page showed them.
  QList<MyDevice> shown;
};

TEST_F(RemoteAskerOwnTest, APasswordDeviceAsksForTheSecretUntilTheCodeIsRightThenSendsTheTicketWithIt) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  asker->askOwn(laptopId, false);
  ASSERT_TRUE(waitForSecret());
  EXPECT_TRUE(starter.started.isEmpty());
  EXPECT_EQ(secrets.password(), "");

  secrets.enterWith(" Plum-Kettle-83 ", wrongCode());
  EXPECT_EQ(secrets.deviceName(), "") << "the dialog closes while the ticket is asked for";
  EXPECT_TRUE(asker->busy()) << "the Remote buttons wait while the code is traded for a ticket";
  ASSERT_TRUE(waitForSecret());
  EXPECT_EQ(secrets.error(), qtTrId("accountErrorTotpWrong"));
  EXPECT_EQ(secrets.password(), " Plum-Kettle-83 ") << "the password is kept as typed for the next try";

  secrets.enterWith(" Plum-Kettle-83 ", QString::fromStdString(server.totp_now("den@example.com")) + " ");
  ASSERT_TRUE(waitForStart());
  EXPECT_EQ(secrets.password(), "") << "the ask took the password with it";
  EXPECT_EQ(starter.started, QStringList({"own " + laptopId}));
  EXPECT_TRUE(starter.tokenGiven);
  EXPECT_EQ(starter.ownKeys.first, desk.deviceKey()->privateKey);
  EXPECT_FALSE(starter.ownKeys.second.isEmpty());
  EXPECT_TRUE(asker->busy());
  auto joining = join(*asker);
  const QStringList calls = joining->take();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].startsWith("unattended Bo  Plum-Kettle-83  ")) << calls[0].toStdString();
  EXPECT_GT(calls[0].size(), QStringLiteral("unattended Bo  Plum-Kettle-83  ").size()) << "a ticket goes with it";
}

// However the ask for a password device ends after a wrong code, the password typed for it goes with it, and the
// next ask to that device can begin.
TEST_F(RemoteAskerOwnTest, ThePasswordKeptForTheNextTryGoesWhenTheAskEnds) {
  struct Case {
    const char* name;
    std::function<void(RemoteAsker&)> end;
  };
  const std::vector<Case> cases = {
      {"the dialog closed", [this](RemoteAsker&) { secrets.dismiss(); }},
      {"approval asked for instead",
       [this](RemoteAsker& a) {
         secrets.askForApproval();
         ASSERT_TRUE(waitForStart());
         join(a);
         a.request()->cancel();
       }},
      {"the service refused the ticket",
       [this](RemoteAsker& a) {
         server.fail_next("unattendedTicket", {.kind = fixture::AccountFault::Kind::html, .status = 503});
         QSignalSpy said(&a, &RemoteAsker::said);
         secrets.enterWith(QStringLiteral("Plum-Kettle-83"), wrongCode());
         ASSERT_TRUE(said.wait(60000));
       }},
  };
  const QString laptopId = idOf(QStringLiteral("windows"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    starter.started.clear();
    starter.done.reset();
    asker->askOwn(laptopId, false);
    ASSERT_TRUE(waitForSecret());
    secrets.enterWith(QStringLiteral("Plum-Kettle-83"), wrongCode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secrets.error().isEmpty() && !secrets.deviceName().isEmpty(); }, 60000));
    ASSERT_EQ(secrets.password(), QStringLiteral("Plum-Kettle-83"));
    c.end(*asker);
    EXPECT_EQ(secrets.deviceName(), "");
    EXPECT_EQ(secrets.password(), "");
    EXPECT_FALSE(asker->busy());
  }
  asker->askOwn(laptopId, false);
  EXPECT_TRUE(waitForSecret()) << "a later ask begins";
}

TEST_F(RemoteAskerOwnTest, ApprovalIsAskedForWhenChosenOrWhenTheDeviceHasNoPassword) {
  struct Case {
    const char* name;
    bool laptop;
    bool askApproval;
    bool insteadInDialog;
  };
  for (const Case& c : std::initializer_list<Case>{{"chosen on the card", true, true, false},
                                                   {"chosen in the dialog", true, false, true},
                                                   {"a device without a password", false, false, false}}) {
    starter.started.clear();
    const QString id = idOf(c.laptop ? QStringLiteral("windows") : QStringLiteral("android"));
    shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
    asker->askOwn(id, c.askApproval);
    if (c.insteadInDialog) {
      ASSERT_TRUE(waitForSecret()) << c.name;
      secrets.askForApproval();
    }
    ASSERT_TRUE(waitForStart()) << c.name;
    EXPECT_EQ(starter.started, QStringList({"own " + id})) << c.name;
    auto joining = join(*asker);
    EXPECT_EQ(joining->take(), QStringList({"request Bo"})) << c.name;
    asker->request()->cancel();
    EXPECT_FALSE(asker->busy()) << c.name;
  }
}

TEST_F(RemoteAskerOwnTest, AskingForApprovalGoesByTheDeviceAsShownWithoutReadingTheListAgain) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  const int listings = server.requests("listDevices");
  asker->askOwn(laptopId, true);
  ASSERT_TRUE(waitForStart());
  EXPECT_EQ(server.requests("listDevices"), listings);
  EXPECT_EQ(secrets.deviceName(), "") << "no password is asked for";
  EXPECT_EQ(starter.started, QStringList({"own " + laptopId}));
}

// The request of an own device shows its last snapshot, which the open remotes look up; a join by code has none.
TEST_F(RemoteAskerOwnTest, AnOwnDevicesRequestShowsTheSnapshotTheOpenRemotesLookUp) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  const QString phoneId = idOf(QStringLiteral("android"));
  const QString address = QStringLiteral("image://snapshots/laptop/3");
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  Remotes remotes(nullptr, qtAlarm);
  QStringList looked_up;
  remotes.setSnapshotLookup([&](const QString& id) -> std::optional<QString> {
    looked_up << id;
    return id == laptopId ? std::optional(address) : std::nullopt;
  });
  asker->setRemotes(&remotes);
  struct Case {
    const char* name;
    std::function<void()> ask;
    QString snapshot;
    QStringList looked_up;
  };
  const std::vector<Case> cases = {
      {"an own device with a kept picture", [&] { asker->askOwn(laptopId, true); }, address, {laptopId}},
      {"an own device with none kept", [&] { asker->askOwn(phoneId, true); }, "", {phoneId}},
      {"a join by code", [&] { asker->askTarget("123456789012"); }, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    looked_up.clear();
    c.ask();
    ASSERT_TRUE(waitForStart());
    join(*asker);
    ASSERT_NE(asker->request(), nullptr);
    EXPECT_EQ(asker->request()->snapshot(), c.snapshot);
    EXPECT_EQ(looked_up, c.looked_up);
    asker->request()->cancel();
  }
}

// A signed-out viewer who asks by code signs in first; the ask goes on with the session's token.
TEST_F(RemoteAskerOwnTest, SignedOutTheAskWaitsForTheSignInAndThenJoinsWithTheToken) {
  test::NamedDevice viewerDevice{QStringLiteral("viewer-00000000000000000000000000")};
  AccountSession viewer{api, viewerDevice};
  asker->setAccount(&viewer);
  ASSERT_FALSE(viewer.signedIn());
  asker->askTarget(" 123456789012 ");
  EXPECT_TRUE(asker->needsSignIn());
  EXPECT_TRUE(starter.started.isEmpty());
  EXPECT_FALSE(asker->busy());

  // The sign-in page left without a sign-in: the ask is dropped.
  asker->signInDone();
  EXPECT_FALSE(asker->needsSignIn());
  asker->askTarget("123456789012");
  ASSERT_TRUE(asker->needsSignIn());
  signIn(viewer);
  asker->signInDone();
  ASSERT_TRUE(waitForStart());
  EXPECT_EQ(starter.started, QStringList({"123456789012"}));
  EXPECT_TRUE(starter.tokenGiven);
  EXPECT_TRUE(viewer.infoLoaded()) << "the account's details tell whether the account names this side";
}

TEST_F(RemoteAskerOwnTest, AJoinThatNeedsASignInForgetsTheSessionAndSignsInAgain) {
  asker->askTarget("123456789012");
  ASSERT_TRUE(waitForStart());
  EXPECT_TRUE(starter.tokenGiven);
  starter.answer(std::unexpected(JoinFailure(api::ShareFailure::signInRequired)));
  EXPECT_FALSE(desk.signedIn());
  EXPECT_EQ(desk.signedOutReason(), QStringLiteral("signed_out"));
  EXPECT_TRUE(asker->needsSignIn());
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(asker->failureText(), "") << "the sign-in page is the answer, not a notice";
  asker->signInDone();
  EXPECT_FALSE(asker->needsSignIn());
  EXPECT_TRUE(starter.started.size() == 1) << "the ask does not start again by itself";
}

// An own device is asked without a code or a link, and no text of its refusal speaks of one, before the join starts
// and at the request alike: a device that declines or that a voided or invalid target would name is busy, and one
// the server does not find online and askable, or that could not pair, is said to be so.
TEST_F(RemoteAskerOwnTest, AnOwnDevicesRefusalSaysWhatBefellTheDeviceAndNeverSpeaksOfACode) {
  const QString phoneId = idOf(QStringLiteral("android"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  const QString busy = failureText(api::ShareFailure::busy);
  const QString unreachable = qtTrId("failureOwnDeviceUnreachable");
  struct Case {
    const char* name;
    api::ShareFailure failure;
    api::ShareFailure own;  // as the asker of an own device reads it
    QString text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"declined by the device", api::ShareFailure::busy, api::ShareFailure::busy, busy},
           {"not online, not askable or not paired", api::ShareFailure::notAvailable,
            api::ShareFailure::notAvailable, unreachable},
           {"voided", api::ShareFailure::shareVoided, api::ShareFailure::busy, busy},
           {"not valid", api::ShareFailure::invalidTarget, api::ShareFailure::busy, busy},
           {"no connection", api::ShareFailure::network, api::ShareFailure::network,
            failureText(api::ShareFailure::network)}}) {
    SCOPED_TRACE(c.name);
    asker->askOwn(phoneId, true);
    ASSERT_TRUE(waitForStart());
    starter.answer(std::unexpected(JoinFailure(c.failure)));
    EXPECT_FALSE(asker->busy());
    EXPECT_EQ(asker->failure(), c.own);
    EXPECT_EQ(asker->failureText(), c.text);

    asker->askOwn(phoneId, true);
    ASSERT_TRUE(waitForStart());
    auto joining = join(*asker);
    (*std::exchange(joining->request, std::nullopt))(std::unexpected(JoinFailure(c.failure)));
    EXPECT_EQ(asker->request()->closingText(), c.text);

    // A code or a link keeps its own words.
    asker->askTarget("123456789012");
    ASSERT_TRUE(waitForStart());
    starter.answer(std::unexpected(JoinFailure(c.failure)));
    EXPECT_EQ(asker->failure(), c.failure);
    EXPECT_EQ(asker->failureText(), failureText(c.failure));
  }
  EXPECT_NE(unreachable, busy);
}

// An ask whose other side is not reached yet shows that it waits, and Cancel ends it without a word. The join it
// brings later is ended at once, and the next ask, by code or of a device, goes on as usual.
TEST_F(RemoteAskerOwnTest, AnAskNotYetAnsweredWaitsUntilCancelledAndTheNextAskGoesOn) {
  const QString phoneId = idOf(QStringLiteral("android"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  struct Case {
    const char* name;
    std::function<void()> ask;
  };
  const std::vector<Case> cases = {
      {"an own device", [&] { asker->askOwn(phoneId, true); }},
      {"a join by code", [&] { asker->askTarget("123456789012"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    starter.started.clear();
    EXPECT_FALSE(asker->starting());
    c.ask();
    ASSERT_TRUE(waitForStart());
    EXPECT_TRUE(asker->starting());
    EXPECT_TRUE(asker->busy());
    QSignalSpy said(asker.get(), &RemoteAsker::said);
    asker->cancel();
    EXPECT_FALSE(asker->starting());
    EXPECT_FALSE(asker->busy()) << "the Remote buttons and Request to connect are free again";
    EXPECT_EQ(asker->failureText(), "");
    EXPECT_EQ(said.count(), 0);

    const RemoteRequest* before = asker->request();
    auto late = std::make_shared<FakeJoiningHandle>();
    starter.answer(std::shared_ptr<JoiningHandle>(late));
    EXPECT_EQ(late->take(), QStringList({"stop"})) << "a join that comes after the cancel is ended";
    EXPECT_EQ(asker->request(), before) << "and shows no request";

    for (const Case& next : cases) {
      starter.started.clear();
      next.ask();
      ASSERT_TRUE(waitForStart()) << next.name;
      EXPECT_EQ(starter.started.size(), 1) << next.name;
      auto joining = join(*asker);
      EXPECT_FALSE(asker->starting()) << next.name;
      EXPECT_EQ(joining->take(), QStringList({"request Bo"})) << next.name;
      asker->request()->cancel();
      EXPECT_FALSE(asker->busy()) << next.name;
    }
  }
}

// An ask that hears nothing ends by itself once a person would have stopped waiting, with the text of a device
// that is not reached (an own device's, or the code's); a join that has come by then is not cut short.
TEST_F(RemoteAskerOwnTest, AnAskThatHearsNothingEndsAfterTheLimitAndTheNextAskGoesOn) {
  const QString phoneId = idOf(QStringLiteral("android"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  struct Case {
    const char* name;
    std::function<void()> ask;
    QString text;
  };
  const std::vector<Case> cases = {
      {"an own device", [&] { asker->askOwn(phoneId, true); }, qtTrId("failureOwnDeviceUnreachable")},
      {"a join by code", [&] { asker->askTarget("123456789012"); }, failureText(api::ShareFailure::notAvailable)},
  };
  constexpr auto tick = std::chrono::milliseconds(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.ask();
    ASSERT_TRUE(waitForStart());
    clock.advance(RemoteAsker::reachingLimit - tick);
    EXPECT_TRUE(asker->starting());
    EXPECT_EQ(asker->failureText(), "");
    clock.advance(tick);
    EXPECT_FALSE(asker->starting());
    EXPECT_FALSE(asker->busy());
    EXPECT_EQ(asker->failureText(), c.text);
    auto late = std::make_shared<FakeJoiningHandle>();
    starter.answer(std::shared_ptr<JoiningHandle>(late));
    EXPECT_EQ(late->take(), QStringList({"stop"}));

    // The next ask joins, and its wait for the sharer's decision has no limit.
    asker->askTarget("123456789012");
    ASSERT_TRUE(waitForStart());
    EXPECT_EQ(asker->failureText(), "");
    clock.advance(RemoteAsker::reachingLimit - tick);
    auto joining = join(*asker);
    clock.advance(2 * RemoteAsker::reachingLimit);
    EXPECT_EQ(asker->request()->stage(), RemoteRequest::Stage::Waiting);
    EXPECT_TRUE(asker->busy());
    EXPECT_EQ(asker->failureText(), "");
    EXPECT_EQ(joining->take(), QStringList({"request Bo"}));
    asker->request()->cancel();
    EXPECT_FALSE(asker->busy());
  }
}

// The asker is busy from the press, while it still reads the account's details or its current list of devices, so
// that the pages hold their Remote buttons: a second press then starts nothing, and the first ask goes on.
TEST_F(RemoteAskerOwnTest, TheAskIsBusyFromThePressWhileTheAccountIsRead) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  const QString phoneId = idOf(QStringLiteral("android"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  struct Case {
    const char* name;
    bool detailsLoaded;
    std::function<void()> secondPress;
  };
  const std::vector<Case> cases = {
      {"the account's details are read, another device pressed", false, [&] { asker->askOwn(phoneId, true); }},
      {"the current list is read, another device pressed", true, [&] { asker->askOwn(phoneId, false); }},
      {"the current list is read, a code asked for", true, [&] { asker->askTarget("123456789012"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NamedDevice viewerDevice{QStringLiteral("viewer-00000000000000000000000000")};
    AccountSession viewer{api, viewerDevice};
    signIn(viewer);
    if (c.detailsLoaded) ASSERT_TRUE(test::call<AccountInfo>([&](auto done) { viewer.loadInfo(std::move(done)); }));
    ASSERT_EQ(viewer.infoLoaded(), c.detailsLoaded);
    starter.started.clear();
    asker = make();
    asker->setAccount(&viewer);
    asker->setShownDevices([this] { return shown; });
    asker->setSecretAsk(&secrets);
    const int listings = server.requests("listDevices");

    asker->askOwn(laptopId, false);
    EXPECT_TRUE(asker->busy()) << "busy at once";
    EXPECT_FALSE(asker->idle());
    c.secondPress();
    ASSERT_TRUE(waitForSecret()) << "the first ask goes on";
    EXPECT_EQ(secrets.deviceName(), std::ranges::find(shown, laptopId, &MyDevice::deviceId)->name);
    EXPECT_EQ(server.requests("listDevices"), listings + 1) << "the second press read nothing";
    EXPECT_TRUE(asker->busy());
    secrets.dismiss();
    EXPECT_FALSE(asker->busy());
    EXPECT_TRUE(starter.started.isEmpty()) << "the second press started nothing";
  }
}

// An ask of an own device is readied as an ask by code is: signed out it waits for the sign-in, the account's
// details are read, and with no name from the account and none typed, the name is asked for first.
TEST_F(RemoteAskerOwnTest, AnOwnAskWaitsForTheSignInAndTheNameAsAnAskByCodeDoes) {
  const QString phoneId = idOf(QStringLiteral("android"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  test::NamedDevice viewerDevice{QStringLiteral("viewer-00000000000000000000000000")};
  AccountSession viewer{api, viewerDevice};
  starter.suggested = "";
  asker = make();
  asker->setAccount(&viewer);
  asker->setShownDevices([this] { return shown; });

  asker->askOwn(phoneId, true);
  EXPECT_TRUE(asker->needsSignIn());
  signIn(viewer);
  asker->signInDone();
  ASSERT_TRUE(QTest::qWaitFor([&] { return asker->needsName(); }, 60000));
  EXPECT_TRUE(viewer.infoLoaded());
  EXPECT_TRUE(starter.started.isEmpty());
  asker->giveName(" Dee ");
  ASSERT_TRUE(waitForStart());
  EXPECT_EQ(starter.started, QStringList({"own " + phoneId}));
  EXPECT_EQ(starter.ownKeys.first, viewer.deviceKey()->privateKey);
  auto joining = join(*asker);
  EXPECT_EQ(joining->take(), QStringList({"request Dee"}));
}

// The account's current list decides between password and approval; when it cannot be read, or no longer has the
// device, the ask goes on with the device as the page showed it, without a word.
TEST_F(RemoteAskerOwnTest, WithoutTheFreshListTheAskGoesOnWithTheDeviceAsShown) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  shown = test::call<QList<MyDevice>>([&](auto done) { desk.listDevices(std::move(done)); }).value_or(shown);
  QSignalSpy said(asker.get(), &RemoteAsker::said);

  server.fail_next("listDevices", {.kind = fixture::AccountFault::Kind::html, .status = 503});
  asker->askOwn(laptopId, false);
  ASSERT_TRUE(waitForSecret()) << "the laptop as shown lets devices in with its password";
  secrets.dismiss();

  MyDevice gone = *std::ranges::find(shown, laptopId, &MyDevice::deviceId);
  gone.deviceId = QStringLiteral("gone-000000000000000000000000000");
  gone.unattended.reset();
  shown << gone;
  asker->askOwn(gone.deviceId, false);
  ASSERT_TRUE(waitForStart());
  EXPECT_EQ(starter.started, QStringList({"own " + gone.deviceId}));
  EXPECT_EQ(said.count(), 0);
}

// A ticket refused because the session has ended is answered with the sign-in, not with a notice.
TEST_F(RemoteAskerOwnTest, ATicketRefusedAsSignedOutLeadsToTheSignIn) {
  const QString laptopId = idOf(QStringLiteral("windows"));
  QSignalSpy said(asker.get(), &RemoteAsker::said);
  asker->askOwn(laptopId, false);
  ASSERT_TRUE(waitForSecret());
  server.fail_next("unattendedTicket", {.status = 401, .body = R"({"code":"signed_in_elsewhere"})"});
  secrets.enterWith(QStringLiteral("Plum-Kettle-83"), wrongCode());
  ASSERT_TRUE(QTest::qWaitFor([&] { return asker->needsSignIn(); }, 60000));
  EXPECT_EQ(said.count(), 0);
  EXPECT_EQ(secrets.deviceName(), "");
  EXPECT_EQ(secrets.password(), "");
  EXPECT_FALSE(asker->busy());
  EXPECT_TRUE(starter.started.isEmpty());
}

// No link from outside is offered over the entry dialog of an own device: it waits until that ask is answered.
TEST_F(RemoteAskerOwnTest, ALinkWaitsWhileAnOwnDevicesPasswordIsAskedFor) {
  LinkTaker taker(links, *asker);
  taker.start();
  asker->askOwn(idOf(QStringLiteral("windows")), false);
  ASSERT_TRUE(waitForSecret());
  links.arrived(link);
  EXPECT_EQ(taker.offeredLink(), "");
  secrets.dismiss();
  EXPECT_EQ(taker.offeredLink(), link);
}

}  // namespace
}  // namespace varno::app
