#include <gtest/gtest.h>

#include <QSignalSpy>

#include "home/incoming_links.h"
#include "common/marks/code_digits.h"
#include "qt_test_app.h"
#include "common/services/web_address.h"

namespace varno::app {
namespace {

const QString prefix = "https://varno.example/j/";

TEST(ShareLinkFrom, AcceptsOnlyWellFormedJoinLinksInEitherForm) {
  struct Case {
    const char* text;
    const char* link;  // nullptr: no link
  };
  for (const Case& c : std::initializer_list<Case>{
           {"  varno://j/123456789012#s3cr-t_X \n", "https://varno.example/j/123456789012#s3cr-t_X"},
           {"https://varno.example/j/123456789012#abc", "https://varno.example/j/123456789012#abc"},
           {"varno://j/123456789012/#abc", "https://varno.example/j/123456789012#abc"},
           {"varno://j/123456789012", nullptr},
           {"varno://j/123456789012#", nullptr},
           {"varno://j/1234.6789012#abc", nullptr},
           {"varno://j/123456789012#ab#c", nullptr},
           {"VARNO://j/123456789012#abc", nullptr},
           {"https://other.example/j/123456789012#abc", nullptr},
           {"varno://k/123456789012#abc", nullptr},
           {"varno://j/#abc", nullptr},
           {"varno://j/12//#abc", nullptr},
       }) {
    const auto link = share_link_from(c.text, prefix);
    if (c.link)
      EXPECT_EQ(link, std::optional<QString>(c.link)) << c.text;
    else
      EXPECT_FALSE(link) << c.text;
  }
}

class FakeLinks final : public LinksChannel {
 public:
  QVariant initial() override { return first; }
  QVariant first;
};

TEST(IncomingLinks, HoldsTheLatestLinkUntilTaken) {
  test::qt_app();
  FakeLinks channel;
  channel.first = QString("varno://j/111111111111#one");
  IncomingLinks links(&channel, prefix);
  QSignalSpy told(&links, &IncomingLinks::arrivedLink);
  links.start();
  EXPECT_EQ(told.count(), 1);
  emit channel.link("varno://j/222222222222#two");
  emit channel.link("not a link");
  EXPECT_EQ(told.count(), 2);
  EXPECT_EQ(links.take(), "https://varno.example/j/222222222222#two");
  EXPECT_EQ(links.take(), QString());

  FakeLinks silent;  // "initial" answers null
  IncomingLinks nothing(&silent, prefix);
  nothing.start();
  EXPECT_FALSE(nothing.pending());
  IncomingLinks no_channel(nullptr, prefix);
  no_channel.start();
  EXPECT_FALSE(no_channel.pending());
}

TEST(WebAddress, HttpsAnywhereAndHttpOnlyOnThisMachine) {
  for (const char* yes : {"https://varno.example/help", "http://localhost:8080/x", "http://127.0.0.1/"})
    EXPECT_TRUE(is_web_address(yes)) << yes;
  for (const char* no : {"http://varno.example/", "https:///path", "file:///etc/passwd", "javascript:alert(1)",
                         "ftp://varno.example/", "", "http://127.0.0.2/", "mailto:a@b.example"})
    EXPECT_FALSE(is_web_address(no)) << no;
}

TEST(CodeBoxes, KeepDigitsOnlyAtMostSix) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  for (const Case& c : std::initializer_list<Case>{{"123456", "123456"},
                                                   {"1234567", "123456"},
                                                   {"12a", "12"},
                                                   {"1 2 3 4 5 6 7", "123456"},
                                                   {" 98-76 ", "9876"},
                                                   {"abc", ""},
                                                   {"١٢٣", ""}}) {
    EXPECT_EQ(code_digits(QString::fromUtf8(c.typed)), c.kept) << c.typed;
  }
  EXPECT_EQ(current_code_box(0, true), 0);
  EXPECT_EQ(current_code_box(5, true), 5);
  EXPECT_EQ(current_code_box(6, true), -1);
  EXPECT_EQ(current_code_box(3, false), -1);
}

}  // namespace
}  // namespace varno::app
