// The sign-in and code pages' models against the test account service, on a clock the test holds still: which
// ways are offered, what a code request and a verification answer, the wait before another code, and the
// heard-from question after a new account.
#include "account/sign_in_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>

#include "account/testing/account_test_support.h"

namespace varno::app {
namespace {

using fixture::AccountFault;
using fixture::AccountServer;

class SignInModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    server_.set_clock([this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_.load())); });
  }

  QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(now_.load(), Qt::UTC); }

  // A page model whose ways are known.
  std::unique_ptr<SignInModel> page() {
    auto model = std::make_unique<SignInModel>(session_);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->waysKnown(); }, 60000));
    return model;
  }

  // Sends a code to `destination` by e-mail and gives the code page.
  SignInCodeModel* codePage(SignInModel& model, const QString& destination) {
    QSignalSpy sent(&model, &SignInModel::codeSent);
    model.chooseChannel(SignInModel::Channel::Email);
    model.sendCode(QStringLiteral("  ") + destination + QStringLiteral(" "));
    EXPECT_TRUE(model.busy());
    EXPECT_TRUE(sent.wait(60000));
    return sent.isEmpty() ? nullptr : sent.front().front().value<SignInCodeModel*>();
  }

  QString code(const QString& destination) { return QString::fromStdString(server_.last_code(destination.toStdString())); }

  // 2026-12-15 10:00 UTC, held still.
  std::atomic<qint64> now_{1797328800000};
  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  AccountSession session_{api_, device_, [this] { return now(); }};
};

TEST_F(SignInModelTest, OffersTheWaysTheServiceServesAndEveryWayWhenItCannotSay) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> methods;
    bool fails;
    bool line, google, phone, email;
    SignInModel::Channel channel;
  };
  using enum SignInModel::Channel;
  for (const Case& c : std::vector<Case>{
           {"only e-mail", std::vector<std::string>{"email"}, false, false, false, false, true, Email},
           {"only apple", std::vector<std::string>{"apple"}, false, false, false, false, false, Phone},
           {"line and phone", std::vector<std::string>{"line", "phone"}, false, true, false, true, false, Phone},
           {"the list fails", std::nullopt, true, true, true, true, true, Phone},
       }) {
    SCOPED_TRACE(c.name);
    server_.set_sign_in_methods(c.methods);
    if (c.fails) server_.fail_next("signInMethods", AccountFault{.status = 503, .body = R"({"code":"down"})"});
    auto model = page();
    EXPECT_EQ(model->line(), c.line);
    EXPECT_EQ(model->google(), c.google);
    EXPECT_EQ(model->phone(), c.phone);
    EXPECT_EQ(model->email(), c.email);
    EXPECT_EQ(model->channel(), c.channel);
  }
}

TEST_F(SignInModelTest, ACodeIsAskedForOnlyWithADestinationAndABadOneSaysWhatToType) {
  auto model = page();
  QSignalSpy said(model.get(), &SignInModel::said);
  model->sendCode(QStringLiteral("   "));
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(server_.requests("requestOtp"), 0);

  for (const auto& [channel, text] : {std::pair{SignInModel::Channel::Phone, "signInBadPhone"},
                                      std::pair{SignInModel::Channel::Email, "signInBadEmail"}}) {
    server_.fail_next("requestOtp", AccountFault{.status = 400, .body = R"({"code":"bad_destination"})"});
    model->chooseChannel(channel);
    model->sendCode(QStringLiteral("12"));
    ASSERT_TRUE(said.wait(60000));
    EXPECT_EQ(said.takeFirst().front().toString(), QString::fromLatin1(text));
    EXPECT_FALSE(model->busy());
  }
}

TEST_F(SignInModelTest, AWrongCodeIsRefusedTheRightOneSignsInAndANewAccountIsAskedWhereItHeardOfUs) {
  auto model = page();
  QSignalSpy signedIn(model.get(), &SignInModel::signedIn);
  SignInCodeModel* codes = codePage(*model, QStringLiteral("ann@example.com"));
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes->destination(), QStringLiteral("ann@example.com"));

  QSignalSpy refused(codes, &SignInCodeModel::refused);
  QSignalSpy said(codes, &SignInCodeModel::said);
  codes->verify(QStringLiteral("12345"));  // five digits are no code yet
  EXPECT_FALSE(codes->busy());
  const QString right = code(QStringLiteral("ann@example.com"));
  codes->verify(right == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
  ASSERT_TRUE(refused.wait(60000));
  EXPECT_EQ(said.front().front().toString(), QStringLiteral("accountErrorWrongCode"));
  EXPECT_FALSE(session_.signedIn());

  codes->verify(right);
  ASSERT_TRUE(signedIn.wait(60000));
  EXPECT_TRUE(session_.signedIn());
  EXPECT_TRUE(session_.heardFromPending());
  session_.answerHeardFrom(QStringLiteral("google"));
  EXPECT_FALSE(session_.heardFromPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests("setHeardFrom") == 1; }, 60000));
  EXPECT_NE(server_.received().back().body.find("\"google\""), std::string::npos);

  // Leaving the code page ends the sign-in page's wait.
  EXPECT_TRUE(model->busy());
  codes->leave();
  EXPECT_FALSE(model->busy());
}

TEST_F(SignInModelTest, TheWaitBeforeAnotherCodeCountsDownOnTheSessionsClockAndStartsAgainWithANewCode) {
  auto model = page();
  SignInCodeModel* codes = codePage(*model, QStringLiteral("bo@example.com"));
  ASSERT_NE(codes, nullptr);
  ASSERT_GT(codes->secondsLeft(), 0);
  const qint64 sent = now_.load();
  const qint64 wait = qint64(codes->secondsLeft()) * 1000;
  struct Case {
    qint64 at;  // ms after the code was sent; before it, the clock was set back
    int left;
    const char* text;
  };
  for (const Case& c : {Case{wait - 65900, 65, "1:05"}, Case{wait - 9000, 9, "0:09"}, Case{wait, 0, "0:00"},
                        Case{wait + 5000, 0, "0:00"}}) {
    now_ = sent + c.at;
    EXPECT_EQ(codes->secondsLeft(), c.left) << c.text;
    EXPECT_EQ(codes->waitText(), QString::fromLatin1(c.text));
  }

  codes->resend();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !codes->busy(); }, 60000));
  EXPECT_EQ(server_.requests("requestOtp"), 2);
  EXPECT_EQ(codes->secondsLeft(), wait / 1000);
}

}  // namespace
}  // namespace varno::app
