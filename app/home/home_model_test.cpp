#include "home/home_model.h"

#include <gtest/gtest.h>

#include "qt_test_app.h"
#include "sharing_fakes.h"

namespace varno::app {
namespace {

TEST(HomeModel, StartsOneShareAtATimeUnderATrimmedName) {
  test::qt_app();
  test::FakeQuickShareApi api;
  api.remembered = QStringLiteral("desk-7");
  test::FakeClock clock;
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

}  // namespace
}  // namespace varno::app
