// The account page's model against the test account service: the details it loads and shows, a failed load and
// its retry, the photo from a picker, and signing out and deleting.
#include "account/account_page_model.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include "account/testing/account_test_support.h"

namespace varno::app {
namespace {

using fixture::AccountFault;
using fixture::AccountServer;

class AccountPageModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    const QString address = QStringLiteral("cy@example.com");
    const auto challenge = test::call<OtpChallenge>([&](auto done) {
      session_.requestOtp(OtpChannel::email, address, std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server_.last_code(address.toStdString()));
    ASSERT_TRUE(test::call<void>([&](auto done) { session_.verifyOtp(challenge->otpId, code, std::move(done)); }));
  }

  // A page model whose picker gives `picked`.
  std::unique_ptr<AccountPageModel> page() {
    return std::make_unique<AccountPageModel>(session_, [this](std::function<void(PhotoResult)> done) {
      done(picked_);
    });
  }

  static void waitUntilLoaded(AccountPageModel& model) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.load() != AccountPageModel::Load::Loading; }, 60000));
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  AccountSession session_{api_, device_};
  PhotoResult picked_ = std::optional<QByteArray>();
};

TEST_F(AccountPageModelTest, ShowsTheAddressWithoutANameAndTheWaysInWithTheirLabels) {
  auto model = page();
  EXPECT_EQ(model->load(), AccountPageModel::Load::Loading);
  waitUntilLoaded(*model);
  ASSERT_EQ(model->load(), AccountPageModel::Load::Loaded);
  EXPECT_EQ(model->shownName(), QStringLiteral("cy@example.com"));
  EXPECT_EQ(model->displayName(), QString());
  WaysInModel* ways = model->waysIn();
  ASSERT_EQ(ways->rowCount(), 1);
  EXPECT_EQ(ways->data(ways->index(0), WaysInModel::TitleRole).toString(), QStringLiteral("signInEmail"));
  EXPECT_EQ(ways->data(ways->index(0), WaysInModel::LabelRole).toString(), QStringLiteral("cy@example.com"));

  model->setDisplayName(QStringLiteral("Cy"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownName() == QStringLiteral("Cy"); }, 60000));
}

TEST_F(AccountPageModelTest, AFailedLoadShowsWhyAndTryingAgainLoads) {
  struct Case {
    const char* name;
    AccountFault fault;
    const char* text;
  };
  for (const Case& c : {Case{"the service's code", {.status = 429, .body = R"({"code":"too_many_codes"})"},
                             "accountErrorTooManyCodes"},
                        Case{"no account error", {.kind = AccountFault::Kind::status, .status = 200, .body = "[]"},
                             "accountLoadFailed"}}) {
    SCOPED_TRACE(c.name);
    server_.fail_next("me", c.fault);
    auto model = page();
    waitUntilLoaded(*model);
    ASSERT_EQ(model->load(), AccountPageModel::Load::Failed);
    EXPECT_EQ(model->loadFailure(), QString::fromLatin1(c.text));
    model->reload();
    waitUntilLoaded(*model);
    EXPECT_EQ(model->load(), AccountPageModel::Load::Loaded);
  }
}

TEST_F(AccountPageModelTest, APickedPhotoIsSetANonPictureIsSaidAndNothingPickedDoesNothing) {
  auto model = page();
  waitUntilLoaded(*model);
  QSignalSpy said(model.get(), &AccountPageModel::said);

  model->pickPhoto();  // nothing picked
  picked_ = std::unexpected(NotAPicture{});
  model->pickPhoto();
  ASSERT_EQ(said.size(), 1);
  EXPECT_EQ(said.front().front().toString(), QStringLiteral("notAPicture"));
  EXPECT_EQ(server_.requests("setPhoto"), 0);

  QImage square(128, 128, QImage::Format_RGB32);
  square.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  square.save(&buffer, "JPEG");
  picked_ = std::optional<QByteArray>(jpeg);
  model->pickPhoto();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasPhoto(); }, 60000));
  EXPECT_TRUE(model->photoUrl().startsWith(QStringLiteral("data:image/png;base64,")));
  model->removePhoto();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->hasPhoto(); }, 60000));
  EXPECT_EQ(model->photoUrl(), QString());
}

TEST_F(AccountPageModelTest, DeletingFailsWithoutLeavingUnlessTheSessionIsGoneAndSigningOutAlwaysLeaves) {
  struct Case {
    const char* code;
    bool leaves;
  };
  for (const Case& c : {Case{"network_down", false}, Case{"expired", true}}) {
    SCOPED_TRACE(c.code);
    auto model = page();
    QSignalSpy said(model.get(), &AccountPageModel::said);
    QSignalSpy left(model.get(), &AccountPageModel::left);
    server_.fail_next("deleteAccount", {.status = 401, .body = std::string(R"({"code":")") + c.code + "\"}"});
    model->deleteAccount();
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(said.wait(60000));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(left.size(), c.leaves ? 1 : 0);
  }

  auto model = page();
  QSignalSpy left(model.get(), &AccountPageModel::left);
  server_.fail_next("signOut", {.kind = AccountFault::Kind::html, .status = 503});
  model->signOut();
  ASSERT_TRUE(left.wait(60000));
  EXPECT_FALSE(session_.signedIn());
}

}  // namespace
}  // namespace varno::app
