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

// A page 720 high over content 1500 high, the gap round the part 16.
TEST(PageLayout, ScrolledToShowAPart) {
  struct Case {
    const char* name;
    double content_y;
    double top;
    double height;
    double scrolled;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"in view: stays", 0, 100, 200, 0},
           {"below the fold: its bottom comes up", 0, 600, 200, 600 + 200 + 16 - 720},
           {"above the view: its top comes down", 500, 300, 100, 284},
           {"taller than the view: its top", 0, 400, 900, 384},
           {"at the end: no further than the content", 0, 1400, 100, 780},
           {"at the start: no higher than the top", 300, 5, 50, 0},
       }) {
    EXPECT_EQ(scrolledToShow(c.content_y, 720, 1500, c.top, c.height, 16), c.scrolled) << c.name;
  }
}

}  // namespace
}  // namespace varno::app
