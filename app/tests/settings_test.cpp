#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "qt_test_app.h"
#include "settings/appearance_setting.h"
#include "settings/install_facts.h"
#include "settings/language_setting.h"
#include "settings/settings_keys.h"
#include "theme/theme.h"

namespace varno::app {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  QSettings open() { return QSettings(dir_.filePath("settings.ini"), QSettings::IniFormat); }
  QTemporaryDir dir_;
};

struct Sent {
  QString id;
  bool is_new;
  QString source;
};

TEST_F(SettingsTest, FirstStartWritesAnInstallIdAndLaterStartsOnlySendIt) {
  std::vector<Sent> sent;
  const auto send = [&sent](const QString& id, bool is_new, const QString& source) {
    sent.push_back({id, is_new, source});
  };
  QString first_id;
  {
    QSettings store = open();
    InstallFacts facts(store, send);
    first_id = facts.id();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(first_id).hasMatch()) << first_id.toStdString();
    EXPECT_TRUE(store.value(keys::install_new).toBool());
    EXPECT_EQ(store.value(keys::install_source).toString(), QString());
    EXPECT_TRUE(store.contains(keys::install_source));
  }
  {
    QSettings store = open();
    InstallFacts facts(store, send);
    EXPECT_EQ(facts.id(), first_id);
    noteApprovedSession();
    noteApprovedSession();
    EXPECT_FALSE(facts.isNew());
  }
  ASSERT_EQ(sent.size(), 3u);  // each start once, and the first approval once
  for (const Sent& s : sent) EXPECT_EQ(s.id, first_id);
  EXPECT_TRUE(sent[0].is_new);
  EXPECT_TRUE(sent[1].is_new);
  EXPECT_FALSE(sent[2].is_new);
  noteApprovedSession();  // nothing loaded any more: does nothing
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_NE(InstallFacts::randomId(), InstallFacts::randomId());
}

TEST_F(SettingsTest, LanguageAndAppearanceRoundTripThroughTheStore) {
  using L = LanguageSetting::Language;
  using A = AppearanceSetting::Appearance;
  {
    QSettings store = open();
    LanguageSetting language(store);
    AppearanceSetting appearance(store);
    EXPECT_EQ(language.value(), L::system);
    EXPECT_FALSE(language.locale().has_value());
    EXPECT_EQ(appearance.value(), A::system);
    int told = 0;
    QObject::connect(&language, &LanguageSetting::changed, [&] { ++told; });
    language.choose(L::th);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(language.locale()->language(), QLocale::Thai);
    appearance.choose(A::dark);
  }
  {
    QSettings store = open();
    EXPECT_EQ(store.value(keys::language).toString(), "th");
    LanguageSetting language(store);
    AppearanceSetting appearance(store);
    EXPECT_EQ(language.value(), L::th);
    EXPECT_EQ(appearance.value(), A::dark);
    // Choosing the value already set tells nobody but still writes it.
    store.remove(keys::appearance);
    int told = 0;
    QObject::connect(&appearance, &AppearanceSetting::changed, [&] { ++told; });
    appearance.choose(A::dark);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(store.value(keys::appearance).toString(), "dark");
  }
  for (const char* stored : {"fr", "", "Dark", "lo "}) {
    QSettings store = open();
    store.setValue(keys::language, stored);
    store.setValue(keys::appearance, stored);
    EXPECT_EQ(LanguageSetting(store).value(), L::system) << stored;
    EXPECT_EQ(AppearanceSetting(store).value(), A::system) << stored;
  }
}

TEST_F(SettingsTest, ThemeFollowsLightDarkAndSystem) {
  using A = AppearanceSetting::Appearance;
  QSettings store = open();
  AppearanceSetting appearance(store);
  bool system_dark = true;
  Theme theme(appearance, [&] { return system_dark; });
  const auto page = [&] { return theme.colors().value("page").value<QColor>(); };
  EXPECT_TRUE(theme.dark());  // system, and the system is dark
  const QColor dark_page = page();
  appearance.choose(A::light);
  EXPECT_FALSE(theme.dark());
  EXPECT_NE(page(), dark_page);
  EXPECT_EQ(theme.colors().value("accent").value<QColor>(), QColor(0xFF0B7A84));
  appearance.choose(A::dark);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(theme.colors().value("accent").value<QColor>(), QColor(0xFF4AABB4));
  system_dark = false;
  appearance.choose(A::system);
  EXPECT_FALSE(theme.dark());
  // A change of the system's look reaches a theme that follows it.
  system_dark = true;
  QEvent change(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(page(), dark_page);
}

}  // namespace
}  // namespace varno::app
