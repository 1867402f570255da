#include "common/layout/page_layout.h"

#include <gtest/gtest.h>

namespace varno::app {
namespace {

TEST(PageLayout, FrameIsWideFrom720WithItsMargins) {
  struct Case {
    double width;
    double widest;
    bool wide;
    double margin;
    double content;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1120, 560, true, 280, 560},
           {720, 560, true, 80, 560},
           {719, 560, false, 79.5, 560},
           {700, 560, false, 70, 560},
           {600, 560, false, 20, 560},
           {400, 560, false, 20, 360},
           {720, 960, true, 28, 664},
           {719, 960, false, 20, 679},
       }) {
    SCOPED_TRACE(c.width);
    const auto frame = pageFrameLayout(c.width, c.widest);
    EXPECT_EQ(frame.wide, c.wide);
    EXPECT_DOUBLE_EQ(frame.margin, c.margin);
    EXPECT_DOUBLE_EQ(frame.content_width, c.content);
  }
}

TEST(PageLayout, ButtonGridColumns) {
  struct Case {
    double width;
    int max;
    int buttons;
    int columns;
  };
  for (const Case& c : std::initializer_list<Case>{
           {560, 2, 3, 2},
           {700, 4, 3, 3},
           {267, 4, 3, 1},
           {268, 2, 3, 2},
           {267, 2, 3, 1},
           {130, 4, 3, 1},
           {0, 4, 3, 1},
           {2000, 4, 3, 3},
           {2000, 0, 3, 1},
           {2000, 9, 0, 1},
           {405, 4, 3, 2},
           {406, 4, 3, 3},
           {544, 4, 5, 4},
       }) {
    EXPECT_EQ(buttonGridColumns(c.width, c.max, c.buttons), c.columns)
        << c.width << " wide, at most " << c.max << ", " << c.buttons << " buttons";
  }
}

TEST(PageLayout, NameBadgeLetter) {
  struct Case {
    const char* name;
    const char* letter;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"  ann", "a"},
           {"Nok", "N"},
           {"", "?"},
           {"  ", "?"},
           {"\t\n", "?"},
           {"สมชาย", "ส"},
           {"ສົມ", "ສ"},
           {"😀 smile", "😀"},
           {"e\xCC\x81mile", "e"},  // the combining accent after the first letter is not taken
       }) {
    EXPECT_EQ(nameBadgeLetter(QString::fromUtf8(c.name)), QString::fromUtf8(c.letter)) << c.name;
  }
}

}  // namespace
}  // namespace varno::app
