#include "home/home_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "account/http_account_api.h"
#include "account/testing/account_test_support.h"
#include "asker_fakes.h"
#include "qt_test_app.h"
#include "sharing_fakes.h"

namespace varno::app {
namespace {

TEST(HomeModel, StartsOneShareAtATimeUnderATrimmedName) {
  varno::test::qt_app();
  varno::test::FakeQuickShareApi api;
  api.remembered = QStringLiteral("desk-7");
  varno::test::FakeClock clock;
  HomeModel home(api, clock, QString());
  EXPECT_EQ(home.suggestedName(), "desk-7");
  EXPECT_EQ(home.deviceOs(), "Linux");

  for (const char* blank : {"", "   ", "\t"}) EXPECT_FALSE(home.startShare(QString::fromLatin1(blank))) << blank;
  EXPECT_EQ(home.activeShare()->flow(), nullptr);

  EXPECT_TRUE(home.startShare(QStringLiteral("  Somchai ")));
  ASSERT_NE(home.activeShare()->flow(), nullptr);
  EXPECT_EQ(api.started_as, std::vector<QString>{"Somchai"});
  EXPECT_EQ(home.suggestedName(), "Somchai");
  EXPECT_FALSE(home.startShare(QStringLiteral("Another")));  // one runs already
  EXPECT_EQ(api.starts.size(), 1u);

  home.activeShare()->flow()->stop();
  EXPECT_EQ(home.activeShare()->flow(), nullptr);
  EXPECT_TRUE(home.startShare(QStringLiteral("Another")));
  EXPECT_EQ(api.starts.size(), 2u);
}

TEST(HomeModel, AnAccountThatNamesThisSideSharesWithoutATypedName) {
  varno::test::qt_app();
  varno::test::FakeQuickShareApi api;
  varno::test::FakeClock clock;
  HttpAccountApi unused(QStringLiteral("http://127.0.0.1:9"));
  test::MemoryDevice device;
  AccountSession session(unused, device);
  varno::test::AccountIdentity self;
  HomeModel home(api, clock, QString());
  QSignalSpy changed(&home, &HomeModel::selfChanged);
  home.setSelf(self, session);
  EXPECT_TRUE(home.nameFromAccount());
  session.forget(std::nullopt);
  EXPECT_EQ(changed.count(), 2) << "the page hears of every change of the session";

  EXPECT_TRUE(home.startShare(QString()));
  EXPECT_EQ(api.started_as, std::vector<QString>{"Ann"});
  EXPECT_EQ(home.activeShare()->flow()->name(), "Ann · Office");
  EXPECT_EQ(home.suggestedName(), QString()) << "the account's name is not the typed name";
}

}  // namespace
}  // namespace varno::app
