// The VNC texts several screens share: a saved device's last use, its summary line, and the failure texts.
#include <gtest/gtest.h>

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"
#include "vnc/vnc_texts.h"

namespace varno::app {
namespace {

class VncTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { language_.choose(LanguageSetting::Language::En); }
  QApplication& app_ = test::qt_app();  // before the texts, which install their translator on it
  QTemporaryDir dir_;
  QSettings store_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language_{store_};
  AppTexts texts_{language_, [] { return QStringList{"en"}; }};
};

TEST_F(VncTextsTest, LastUseCountsLocalCalendarDays) {
  const QDateTime now(QDate(2026, 7, 10), QTime(0, 1));
  struct Case {
    std::optional<QDateTime> used;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {std::nullopt, "Never connected"},
           {QDateTime(QDate(2026, 7, 10), QTime(0, 0)), "Last used today"},
           {QDateTime(QDate(2026, 7, 11), QTime(9, 0)), "Last used today"},
           {QDateTime(QDate(2026, 7, 9), QTime(23, 59)), "Last used yesterday"},
           {QDateTime(QDate(2026, 7, 8), QTime(0, 0)), "Last used 2 days ago"},
           {QDateTime(QDate(2026, 7, 4), QTime(12, 0)), "Last used 6 days ago"},
           {QDateTime(QDate(2026, 7, 3), QTime(23, 59)), "Last used 3/7/2026"},
           {QDateTime(QDate(2025, 12, 25), QTime(8, 0)), "Last used 25/12/2025"},
       }) {
    EXPECT_EQ(lastUsedText(c.used, now), c.text) << (c.used ? c.used->toString().toStdString() : "none");
  }
}

TEST_F(VncTextsTest, SummaryShowsThePortOnlyWhenItIsNotTheUsualOne) {
  VncDevice device{.id = "1", .name = "a", .address = "192.168.1.20", .port = 5901, .isMac = false, .username = {},
                   .lastUsed = std::nullopt, .starred = false};
  EXPECT_EQ(vncSummary(device), QStringLiteral("192.168.1.20:5901 · VNC"));
  device.port = 5900;
  device.isMac = true;
  EXPECT_EQ(vncSummary(device), QStringLiteral("192.168.1.20 · Mac (Screen Sharing)"));
}

TEST_F(VncTextsTest, EveryFailureHasATextOfItsOwnInEveryLanguage) {
  for (const auto language : {LanguageSetting::Language::En, LanguageSetting::Language::Th,
                              LanguageSetting::Language::Lo}) {
    language_.choose(language);
    QSet<QString> seen;
    for (int n = 0; n <= int(api::VncFailure::cancelled); ++n) {
      const auto failure = static_cast<api::VncFailure>(n);
      const QString text = vncFailureText(failure);
      EXPECT_NE(text, vncFailureTextId(failure)) << "untranslated " << n;
      EXPECT_FALSE(seen.contains(text)) << "shared text " << n;
      seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 13);
  }
  language_.choose(LanguageSetting::Language::En);
  EXPECT_EQ(vncFailureText(api::VncFailure::network), "The connection dropped.");
}

}  // namespace
}  // namespace varno::app
