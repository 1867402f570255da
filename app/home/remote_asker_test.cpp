#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "home/incoming_links.h"
#include "home/remote_asker.h"
#include "qt_test_app.h"
#include "viewer/fake_joining_handle.h"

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

  void startJoin(const QString& code_or_link, JoinDone<std::shared_ptr<JoiningHandle>> answer) override {
    started << code_or_link;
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
    return std::make_unique<RemoteAsker>(starter, identity, &links,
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
  EXPECT_EQ(asker->offeredLink(), link);
  EXPECT_FALSE(links.pending());
  EXPECT_TRUE(starter.started.isEmpty());
  EXPECT_FALSE(asker->busy());
  asker->declineLink();
  EXPECT_EQ(asker->offeredLink(), "");
  EXPECT_TRUE(starter.started.isEmpty());

  links.arrived(link);
  EXPECT_EQ(asker->offeredLink(), link);
  EXPECT_TRUE(starter.started.isEmpty());
  asker->acceptLink();
  EXPECT_EQ(asker->offeredLink(), "");
  EXPECT_EQ(starter.started, QStringList({link}));

  // A link that arrives during an ask waits until the ask is over, and is then offered, not joined.
  const QString second = "https://varno.example/j/999999999999#xyz";
  links.arrived(second);
  EXPECT_EQ(asker->offeredLink(), "");
  EXPECT_TRUE(links.pending());
  auto joining = join(*asker);
  asker->request()->cancel();
  EXPECT_FALSE(asker->busy());
  EXPECT_EQ(asker->offeredLink(), second);
  EXPECT_EQ(starter.started, QStringList({link}));
}

}  // namespace
}  // namespace varno::app
