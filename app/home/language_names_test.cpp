#include "home/language_names.h"

#include <gtest/gtest.h>

namespace varno::app {
namespace {

TEST(LanguageNames, ThePillNamesEachLanguageInItsOwnScript) {
  struct Case {
    int language;
    const char* shown_in;
    const char* pill;
    const char* key;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0, "th", "ไทย", "system"},
           {0, "lo", "ລາວ", "system"},
           {0, "en", "English", "system"},
           {0, "fr", "fr", "system"},
           {1, "th", "English", "en"},
           {2, "en", "ไทย", "th"},
           {3, "th", "ລາວ", "lo"},
       }) {
    EXPECT_EQ(languageShown(c.language, QString::fromLatin1(c.shown_in)), QString::fromUtf8(c.pill))
        << c.language << " shown in " << c.shown_in;
    EXPECT_EQ(languageKey(c.language), QString::fromLatin1(c.key));
  }
  EXPECT_EQ(appearanceKey(0), "system");
  EXPECT_EQ(appearanceKey(2), "dark");
  EXPECT_EQ(appearanceKey(7), QString());
}

}  // namespace
}  // namespace varno::app
