#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/texts/filled_text.h"
#include "common/texts/languages.h"
#include "common/texts/native_texts.h"
#include "qt_test_app.h"

namespace varno::app {
namespace {

TEST(DeviceLanguage, FirstSupportedPreferredLocaleWins) {
  struct Case {
    QStringList preferred;
    const char* language;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"fr-FR", "th-TH", "en-US"}, "th"},
           {{}, "en"},
           {{"iw"}, "en"},  // reads as Hebrew
           {{"de-DE", "lo-LA"}, "lo"},
           {{"lo", "th"}, "lo"},
           {{"en-GB", "th"}, "en"},
           {{"xx-YY", "zz"}, "en"},
           {{"th_TH"}, "th"},
       }) {
    EXPECT_EQ(device_language(c.preferred), c.language) << c.preferred.join(',').toStdString();
  }
}

TEST(DeviceLanguage, LookupLoadsOnlyTheThreeLanguages) {
  test::qt_app();
  for (const char* name : {"en", "th", "lo", "th_TH", "en_US"}) EXPECT_TRUE(lookup_texts(QLocale(name))) << name;
  const auto french = lookup_texts(QLocale("fr_FR"));
  ASSERT_FALSE(french);
  EXPECT_TRUE(french.error().contains("unsupported locale fr_FR")) << french.error().toStdString();
}

class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  QTemporaryDir dir_;
  QSettings store_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language_{store_};
};

class FakeTexts final : public TextsChannel {
 public:
  bool set(const QVariantMap& texts) override {
    sent.push_back(texts);
    return true;
  }
  std::vector<QVariantMap> sent;
};

TEST_F(TextsTest, EveryLanguageHasItsOwnTextsAndPluralRules) {
  QStringList preferred = {"th-TH"};
  AppTexts texts(language_, [&] { return preferred; });
  struct Case {
    LanguageSetting::Language language;
    const char* name;
    const char* open;
    const char* one_minute;
    const char* five_minutes;
  };
  for (const Case& c : std::initializer_list<Case>{
           {LanguageSetting::Language::En, "en", "Open VarNo", "1 minute ago", "5 minutes ago"},
           {LanguageSetting::Language::Th, "th", "เปิด VarNo", "1 นาทีที่แล้ว", "5 นาทีที่แล้ว"},
           {LanguageSetting::Language::Lo, "lo", "ເປີດ VarNo", "1 ນາທີກ່ອນ", "5 ນາທີກ່ອນ"},
       }) {
    language_.choose(c.language);
    EXPECT_EQ(texts.localeName(), c.name);
    EXPECT_EQ(qtTrId("openVarNo"), QString::fromUtf8(c.open)) << c.name;
    EXPECT_EQ(qtTrId("minutesAgo", 1), QString::fromUtf8(c.one_minute)) << c.name;
    EXPECT_EQ(qtTrId("minutesAgo", 5), QString::fromUtf8(c.five_minutes)) << c.name;
  }
  // "system" follows the device's preferred languages.
  language_.choose(LanguageSetting::Language::System);
  EXPECT_EQ(texts.localeName(), "th");
}

// The language also decides how dates and numbers read, and Qt's own texts follow it where they are installed.
TEST_F(TextsTest, TheLanguageSetsTheDefaultLocaleAndQtsOwnTranslations) {
  QTemporaryDir qt_translations;
  // Any compiled translation stands in for Qt's Thai one.
  ASSERT_TRUE(QFile::copy(":/i18n/varno_th.qm", qt_translations.filePath("qtbase_th.qm")));
  AppTexts texts(language_, [] { return QStringList{"en"}; }, qt_translations.path());
  struct Case {
    LanguageSetting::Language language;
    QLocale::Language locale;
    bool qt_translated;
  };
  for (const Case& c : std::initializer_list<Case>{
           {LanguageSetting::Language::Th, QLocale::Thai, true},
           {LanguageSetting::Language::Lo, QLocale::Lao, false},  // none installed: Qt's texts stay English
           {LanguageSetting::Language::En, QLocale::English, false},
       }) {
    language_.choose(c.language);
    EXPECT_EQ(QLocale().language(), c.locale) << texts.localeName().toStdString();
    EXPECT_EQ(texts.qtTranslated(), c.qt_translated) << texts.localeName().toStdString();
  }
}

TEST_F(TextsTest, NativeTextsAreSentOncePerLocaleInThatLanguage) {
  language_.choose(LanguageSetting::Language::Th);
  AppTexts texts(language_, [] { return QStringList{"th"}; });
  FakeTexts channel;
  NativeTexts native(texts, &channel);
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0].size(), 28);
  EXPECT_EQ(channel.sent[0].value("requestText").toString(),
            QString::fromUtf8("{name} ขอเข้า แตะเพื่ออนุมัติหรือปฏิเสธ"));
  language_.choose(LanguageSetting::Language::Lo);
  ASSERT_EQ(channel.sent.size(), 2u);
  EXPECT_EQ(channel.sent[1].value("filesText").toString(),
            QString::fromUtf8("{name} ຂໍສົ່ງໄຟລ໌ {count} ໄຟລ໌ ແຕະເພື່ອຮັບ ຫຼື ບໍ່ຮັບ"));
  // Lao chosen, then the system language that is also Lao: the same locale, nothing sent.
  AppTexts lao_device(language_, [] { return QStringList{"lo-LA"}; });
  FakeTexts second;
  NativeTexts native_second(lao_device, &second);
  language_.choose(LanguageSetting::Language::System);
  language_.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(second.sent.size(), 1u);
  NativeTexts without_channel(texts, nullptr);  // a main program without the channel: nothing happens
}

TEST_F(TextsTest, EveryNativeTextExistsInAllThreeLanguages) {
  AppTexts texts(language_, [] { return QStringList{"en"}; });
  std::map<QString, QVariantMap> maps;
  for (auto language : {LanguageSetting::Language::En, LanguageSetting::Language::Th, LanguageSetting::Language::Lo}) {
    language_.choose(language);
    maps[texts.localeName()] = NativeTexts::of();
  }
  for (const char* key : native_text_keys) {
    SCOPED_TRACE(key);
    const QString en = maps["en"].value(key).toString();
    EXPECT_NE(en, QString::fromLatin1(key));  // an id without a text reads as the id itself
    EXPECT_NE(maps["th"].value(key).toString(), en);
    EXPECT_NE(maps["lo"].value(key).toString(), en);
    EXPECT_NE(maps["lo"].value(key).toString(), maps["th"].value(key).toString());
  }
  EXPECT_EQ(maps["en"].value("broadcastStartFromApp").toString(),
            "Open VarNo and tap \"Share this screen\" to start sharing");
}

// Markers are filled in one pass: what a value holds, a marker included, shows as given.
TEST(FilledText, ValuesAreNeverReadForMarkers) {
  struct Case {
    const char* name;
    QString text;
    QStringList values;
    QString filled;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"in order", "Device: %1 · %2", {"Computer", "Linux"}, "Device: Computer · Linux"},
           {"a value holding the next marker", "%1 · Display %2", {"Ann %2", "3"}, "Ann %2 · Display 3"},
           {"a value holding its own marker", "%1 · %2", {"%1", "x"}, "%1 · x"},
           {"markers out of order", "%2 then %1", {"a", "b"}, "b then a"},
           {"a marker past the values", "%1 %3 100%", {"a", "b"}, "a %3 100%"},
           {"a marker of two digits", "%1%12", {"a"}, "a%12"},
           {"a percent at the end", "50%", {"a"}, "50%"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filledText(c.text, c.values), c.filled);
  }
}

}  // namespace
}  // namespace varno::app
