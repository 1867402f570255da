#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <atomic>

#include "common/settings/appearance_setting.h"
#include "common/settings/install_facts.h"
#include "common/settings/language_setting.h"
#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"
#include "common/theme/control_look.h"
#include "common/theme/theme.h"
#include "qt_test_app.h"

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

// A settings file format that notes the thread each write of the file runs on, and the last value of the
// appearance it wrote.
std::atomic<int> writes_on_window_thread{0};
std::atomic<int> writes_elsewhere{0};
std::atomic<int> last_written{0};

bool read_noted(QIODevice& device, QSettings::SettingsMap& map) {
  for (const QByteArray& line : device.readAll().split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) map.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
  }
  return true;
}

bool write_noted(QIODevice& device, const QSettings::SettingsMap& map) {
  ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? writes_on_window_thread : writes_elsewhere);
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    device.write(it.key().toUtf8() + '=' + it.value().toString().toUtf8() + '\n');
  last_written = map.value(QLatin1String(keys::appearance)).toInt();
  return true;
}

QSettings::Format noted_format() {
  static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("noted"), read_noted, write_noted);
  return format;
}

QByteArray file_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The disk's sync may take long, and the window must not wait for it: a written setting is in the store at once
// and reaches its file from another thread, the last of a burst of values included.
TEST_F(SettingsTest, AWrittenSettingReachesItsFileOffTheWindowsThread) {
  const QString path = dir_.filePath("off-thread.noted");
  writes_on_window_thread = 0;
  writes_elsewhere = 0;
  {
    QSettings store(path, noted_format());
    for (int i = 1; i <= 50; ++i) write_setting(store, keys::appearance, i);
    EXPECT_EQ(read_setting(store, keys::appearance).toInt(), 50);
    EXPECT_TRUE(QTest::qWaitFor([] { return last_written == 50; }, 60'000));
  }
  EXPECT_EQ(writes_on_window_thread, 0);
  EXPECT_GT(writes_elsewhere, 0);
  EXPECT_TRUE(file_text(path).contains("appearance=50\n")) << file_text(path).toStdString();
}

// A store that goes right after a burst of writes, as the program's does when it quits, leaves the last value in
// its file.
TEST_F(SettingsTest, TheLastValueWrittenBeforeTheStoreGoesIsInItsFile) {
  const QString path = dir_.filePath("quitting.noted");
  {
    QSettings store(path, noted_format());
    for (int i = 1; i <= 50; ++i) write_setting(store, keys::appearance, i);
  }
  EXPECT_TRUE(file_text(path).contains("appearance=50\n")) << file_text(path).toStdString();
}

TEST_F(SettingsTest, LanguageAndAppearanceRoundTripThroughTheStore) {
  using L = LanguageSetting::Language;
  using A = AppearanceSetting::Appearance;
  {
    QSettings store = open();
    LanguageSetting language(store);
    AppearanceSetting appearance(store);
    EXPECT_EQ(language.value(), L::System);
    EXPECT_FALSE(language.locale().has_value());
    EXPECT_EQ(appearance.value(), A::System);
    int told = 0;
    QObject::connect(&language, &LanguageSetting::changed, [&] { ++told; });
    language.choose(L::Th);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(language.locale()->language(), QLocale::Thai);
    appearance.choose(A::Dark);
  }
  {
    QSettings store = open();
    EXPECT_EQ(store.value(keys::language).toString(), "th");
    LanguageSetting language(store);
    AppearanceSetting appearance(store);
    EXPECT_EQ(language.value(), L::Th);
    EXPECT_EQ(appearance.value(), A::Dark);
    // Choosing the value already set tells nobody but still writes it.
    store.remove(keys::appearance);
    int told = 0;
    QObject::connect(&appearance, &AppearanceSetting::changed, [&] { ++told; });
    appearance.choose(A::Dark);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(store.value(keys::appearance).toString(), "dark");
  }
  for (const char* stored : {"fr", "", "Dark", "lo "}) {
    QSettings store = open();
    store.setValue(keys::language, stored);
    store.setValue(keys::appearance, stored);
    EXPECT_EQ(LanguageSetting(store).value(), L::System) << stored;
    EXPECT_EQ(AppearanceSetting(store).value(), A::System) << stored;
  }
}

TEST_F(SettingsTest, ThemeFollowsLightDarkAndSystem) {
  using A = AppearanceSetting::Appearance;
  QSettings store = open();
  AppearanceSetting appearance(store);
  bool system_dark = true;
  Theme theme(appearance, [&] { return system_dark; });
  const auto page = [&] { return theme.colors()->page(); };
  EXPECT_TRUE(theme.dark());  // system, and the system is dark
  const QColor dark_page = page();
  appearance.choose(A::Light);
  EXPECT_FALSE(theme.dark());
  EXPECT_NE(page(), dark_page);
  EXPECT_EQ(theme.colors()->accent(), QColor(0xFF0B7A84));
  EXPECT_EQ(theme.look()->fieldFocusBorder(), QColor(0xFF0B7A84));
  appearance.choose(A::Dark);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(theme.colors()->accent(), QColor(0xFF4AABB4));
  EXPECT_EQ(theme.onAccentLook()->fill(), theme.colors()->onAccentButton());
  system_dark = false;
  appearance.choose(A::System);
  EXPECT_FALSE(theme.dark());
  // A change of the system's look reaches a theme that follows it.
  system_dark = true;
  QEvent change(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(page(), dark_page);
}

TEST_F(SettingsTest, PalettesChangeTheirReadersOnlyOnASwitch) {
  QSettings store = open();
  AppearanceSetting appearance(store);
  Theme theme(appearance, [] { return false; });
  int colours = 0, looks = 0;
  QObject::connect(theme.colors(), &VarNoColors::changed, [&] { ++colours; });
  QObject::connect(theme.onAccentLook(), &ControlLook::changed, [&] { ++looks; });
  appearance.choose(AppearanceSetting::Appearance::Light);  // the system is light already
  EXPECT_EQ(colours, 0);
  EXPECT_EQ(looks, 0);
  appearance.choose(AppearanceSetting::Appearance::Dark);
  EXPECT_EQ(colours, 1);
  EXPECT_EQ(looks, 1);
}

// Content on the accent colour: what changes against the page's look, in both palettes.
TEST_F(SettingsTest, OnAccentLookTakesTheAccentRoles) {
  const auto alpha = [](QColor c, double a) { c.setAlphaF(float(a)); return c; };
  for (const Palette* p : {&light_palette, &dark_palette}) {
    const Look page = standard_look(*p);
    const Look on = on_accent_look(*p);
    struct Case { const char* role; QColor got, want; };
    for (const Case& c : {
             Case{"text", on.text, QColor::fromRgba(p->onAccent)},
             Case{"muted text", on.mutedText, alpha(QColor::fromRgba(p->onAccent), 0.92)},
             Case{"fill", on.fill, QColor::fromRgba(p->onAccentButton)},
             Case{"fill text", on.fillText, QColor::fromRgba(p->onAccentButtonText)},
             Case{"fill off", on.fillDisabled, alpha(QColor::fromRgba(p->onAccentButton), 0.45)},
             Case{"fill text off", on.fillTextDisabled, alpha(QColor::fromRgba(p->onAccentButtonText), 0.60)},
             Case{"field border", on.fieldBorder, QColor::fromRgba(p->onAccentButton)},
             Case{"focused field border", on.fieldFocusBorder, QColor::fromRgba(p->onAccentButtonText)},
             Case{"divider", on.divider, alpha(QColor::fromRgba(p->onAccent), 0.25)},
             Case{"focus ring", on.focusRing, QColor::fromRgba(p->onAccent)},
             // Kept from the page's look.
             Case{"outlined button", on.outlineFill, page.outlineFill},
             Case{"stop button", on.stopFill, page.stopFill},
             Case{"page text", page.text, QColor::fromRgba(p->ink)},
             Case{"page small text", page.mutedText, QColor::fromRgba(p->inkMuted)},
             Case{"page focused field", page.fieldFocusBorder, QColor::fromRgba(p->accent)},
             Case{"page focus ring", page.focusRing, QColor::fromRgba(p->accent)},
         }) {
      EXPECT_EQ(c.got.rgba(), c.want.rgba()) << c.role << (p == &dark_palette ? " (dark)" : " (light)");
    }
  }
}

}  // namespace
}  // namespace varno::app
