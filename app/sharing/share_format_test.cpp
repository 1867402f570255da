#include "sharing/share_format.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "qt_test_app.h"
#include "common/settings/language_setting.h"
#include "sharing/share_failure_text.h"
#include "common/texts/app_texts.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;

TEST(ShareFormat, CodesAreGroupedByLength) {
  struct Case {
    const char* code;
    const char* shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"123456789012", "1234 5678 9012"},
           {"123456789", "123 456 789"},
           {"1234567890", "1234567890"},
           {"12345678901", "12345678901"},
           {"1234567890123", "1234567890123"},
           {"", ""},
       }) {
    EXPECT_EQ(formatShareCode(QString::fromLatin1(c.code)), QString::fromLatin1(c.shown)) << c.code;
  }
}

TEST(ShareFormat, DurationsReadAsMinutesOrHours) {
  struct Case {
    std::chrono::milliseconds span;
    const char* shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0ms, "0:00"},
           {999ms, "0:00"},
           {5s, "0:05"},
           {59s, "0:59"},
           {750s, "12:30"},
           {3599s, "59:59"},
           {3600s, "1:00:00"},
           {3723s, "1:02:03"},
           {36000s, "10:00:00"},
           {-1s, "0:00"},
           {-1h, "0:00"},
       }) {
    EXPECT_EQ(formatDuration(c.span), QString::fromLatin1(c.shown)) << c.span.count();
  }
}

// What the requester wrote cannot push the page's own words after it onto lines of their own or turn them round.
TEST(ShareFormat, RequesterTextsStayOnOneLineInTheirOwnOrder) {
  struct Case {
    const char* name;
    const char16_t* text;
    const char16_t* shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain", u"Windows 11", u"Windows 11"},
           {"Thai", u"วินโดวส์ ๑๑", u"วินโดวส์ ๑๑"},
           {"line feeds", u"staff account\n\n\n", u"staff account   "},
           {"carriage return and tab", u"a\r\tb", u"a  b"},
           {"line and paragraph separators", u"a\u2028b\u2029c", u"a b c"},
           {"right-to-left override", u"a\u202Eb\u202Cc", u"abc"},
           {"isolates", u"\u2067a\u2069b", u"ab"},
           {"markup stays as written", u"<b></b>x<!--", u"<b></b>x<!--"},
       }) {
    EXPECT_EQ(oneLine(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown)) << c.name;
  }
}

TEST(ShareFailureTexts, EveryFailureHasItsOwnTextInEveryLanguage) {
  test::qt_app();
  QTemporaryDir dir;
  QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
  LanguageSetting language(store);
  AppTexts texts(language, [] { return QStringList{"en"}; });
  std::vector<api::ShareFailure> failures;
  for (std::int32_t n = 0; n < 64; ++n)
    if (api::is_ShareFailure(n)) failures.push_back(static_cast<api::ShareFailure>(n));
  ASSERT_FALSE(failures.empty());
  std::map<api::ShareFailure, QString> english;
  for (auto chosen : {LanguageSetting::Language::En, LanguageSetting::Language::Th, LanguageSetting::Language::Lo}) {
    language.choose(chosen);
    std::set<QString> seen;
    for (api::ShareFailure failure : failures) {
      SCOPED_TRACE(std::string(api::to_string(failure)) + " in " + texts.localeName().toStdString());
      const QString text = failureText(failure);
      EXPECT_NE(text, QString::fromLatin1(failureTextId(failure)));  // an id without a text reads as the id
      EXPECT_TRUE(seen.insert(text).second) << "two failures read alike";
      if (chosen == LanguageSetting::Language::En) {
        english[failure] = text;
      } else {
        EXPECT_NE(text, english[failure]) << "not translated";
      }
    }
  }
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(failureText(api::ShareFailure::wrongSecret), QString::fromUtf8("รหัสผ่านไม่ถูกต้อง"));
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(failureText(api::ShareFailure::busy), QString::fromUtf8("ເຄື່ອງນີ້ມີຄຳຂໍອື່ນຢູ່ ລອງໃໝ່ອີກຄັ້ງ"));
}

}  // namespace
}  // namespace varno::app
