#include "viewer/keyboard_panel.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"

namespace varno::app {
namespace {

using namespace usage;

struct Key {
  std::uint32_t usage;
  bool down;
  bool operator==(const Key&) const = default;
};
void PrintTo(const Key& k, std::ostream* os) { *os << std::hex << k.usage << (k.down ? " down" : " up"); }

class Recorder final : public RemoteKeyboard {
 public:
  std::vector<Key> keys;
  void sendKeyboard(std::uint32_t u, bool down) override { keys.push_back({u, down}); }
  void sendText(const QString&) override {}
};

Key dn(std::uint32_t u) { return {u, true}; }
Key up_(std::uint32_t u) { return {u, false}; }

// Plain keys by label, modifiers by name, "hold", and a shortcut by its label.
enum class Step { modifier, hold, shortcut, plain };
struct Tap {
  Step step;
  int index = 0;
};

class KeyboardPanelTest : public ::testing::Test {
 protected:
  KeyboardPanelTest() { test::qt_app(); }
  QApplication& app = test::qt_app();  // before the texts
  QTemporaryDir dir;
  QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
  Recorder remote;
};

void run(KeyboardPanel& panel, std::initializer_list<Tap> taps) {
  for (const Tap& t : taps) {
    switch (t.step) {
      case Step::modifier:
        panel.tapModifier(t.index);
        break;
      case Step::hold:
        panel.holdOpen();
        break;
      case Step::shortcut:
        panel.sendShortcut(t.index);
        break;
      case Step::plain:
        panel.pressPlain(t.index);
        break;
    }
  }
}

TEST_F(KeyboardPanelTest, HeldModifiersWrapTheNextKeyAndLetGoInTheirOrder) {
  constexpr int ctrl = 0, shift = 1, alt = 2, win = 3;
  constexpr int tab_key = 1, backspace_key = 6, enter_key = 7;
  struct Case {
    const char* name;
    bool mac;
    std::initializer_list<Tap> taps;
    std::vector<Key> sent;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"hold Ctrl, then ⌫", false,
            {{Step::modifier, ctrl}, {Step::hold}, {Step::plain, backspace_key}},
            {dn(left_control), dn(backspace), up_(backspace), up_(left_control)}},
           {"hold Shift, then Ctrl + C", false,
            {{Step::modifier, shift}, {Step::hold}, {Step::modifier, ctrl}, {Step::shortcut, 0}},
            {dn(left_shift), dn(left_control), dn(c), up_(c), up_(left_control), up_(left_shift)}},
           {"hold Alt, hold Shift, then Tab", false,
            {{Step::modifier, alt}, {Step::hold}, {Step::modifier, shift}, {Step::hold}, {Step::plain, tab_key}},
            {dn(left_alt), dn(left_shift), dn(tab), up_(tab), up_(left_alt), up_(left_shift)}},
           {"a held key tapped again lets go of it alone", false,
            {{Step::modifier, win}, {Step::hold}, {Step::modifier, win}, {Step::plain, enter_key}},
            {dn(left_meta), up_(left_meta), dn(enter), up_(enter)}},
           {"⌘ C on a Mac goes out as the Control usage", true,
            {{Step::modifier, 0}, {Step::shortcut, 0}},
            {dn(left_control), dn(c), up_(c), up_(left_control)}},
           {"⌘ ⇧ 3 presses in order and lets go in reverse", true,
            {{Step::modifier, 0}, {Step::shortcut, 5}},
            {dn(left_control), dn(left_shift), dn(three), up_(three), up_(left_shift), up_(left_control)}},
           {"holding ⌃ Ctrl on a Mac sends Meta", true,
            {{Step::modifier, 3}, {Step::hold}},
            {dn(left_meta)}},
       }) {
    SCOPED_TRACE(c.name);
    remote.keys.clear();
    {
      KeyboardPanel panel(remote, c.mac, false, true);
      run(panel, c.taps);
      EXPECT_EQ(remote.keys, c.sent);
    }
  }
}

TEST_F(KeyboardPanelTest, ClosingThePanelLetsGoOfHeldKeysUnlessTheAppLeftTheFront) {
  {
    KeyboardPanel panel(remote, false, false, false);
    run(panel, {{Step::modifier, 0}, {Step::hold}, {Step::modifier, 1}, {Step::hold}});
    remote.keys.clear();
  }
  EXPECT_EQ(remote.keys, (std::vector<Key>{up_(left_control), up_(left_shift)}));
  remote.keys.clear();
  {
    KeyboardPanel panel(remote, false, false, false);
    run(panel, {{Step::modifier, 0}, {Step::hold}});
    panel.leftFront();  // keyboard capture lets go of every key on the remote itself
    EXPECT_EQ(panel.lit(), (QList<bool>{false, false, false, false}));
    remote.keys.clear();
  }
  EXPECT_TRUE(remote.keys.empty());
}

TEST_F(KeyboardPanelTest, TheShortcutPanelShowsWhatTheRemoteOffers) {
  KeyboardPanel without(remote, false, false, false);
  without.tapModifier(0);
  EXPECT_EQ(without.openModifier(), 0);
  EXPECT_EQ(without.holdTitle(), "Hold Ctrl");
  EXPECT_EQ(without.shortcuts(), (QStringList{"Ctrl + C", "Ctrl + V", "Ctrl + X", "Ctrl + Z", "Ctrl + A"}));
  EXPECT_EQ(without.lit(), (QList<bool>{true, false, false, false}));
  without.tapModifier(0);  // the open panel's own key closes it
  EXPECT_EQ(without.openModifier(), -1);
  EXPECT_FALSE(without.languageKey());

  KeyboardPanel with(remote, false, true, true);
  bool ctrl_alt_del = false, closed = false;
  QObject::connect(&with, &KeyboardPanel::ctrlAltDelRequested, [&] { ctrl_alt_del = true; });
  QObject::connect(&with, &KeyboardPanel::closeRequested, [&] { closed = true; });
  with.tapModifier(0);
  EXPECT_EQ(with.shortcuts().size(), 6);
  EXPECT_EQ(with.meanings().back(), "Windows only");
  remote.keys.clear();
  with.sendShortcut(5);
  EXPECT_TRUE(ctrl_alt_del);
  EXPECT_TRUE(remote.keys.empty());
  EXPECT_EQ(with.openModifier(), -1);
  with.tapModifier(1);
  with.hide();
  EXPECT_TRUE(closed);
  EXPECT_EQ(with.openModifier(), -1);
  EXPECT_EQ(with.plainKeys(), (QStringList{"Esc", "Tab", "←", "↑", "↓", "→", "⌫", "Enter"}));

  KeyboardPanel mac(remote, true, false, true);
  EXPECT_EQ(mac.modifiers(), (QStringList{"⌘ Cmd", "⇧ Shift", "⌥ Opt", "⌃ Ctrl"}));
  EXPECT_EQ(mac.plainKeys().back(), "return");
  language.choose(LanguageSetting::Language::Th);
  mac.tapModifier(0);
  EXPECT_EQ(mac.holdTitle(), QString::fromUtf8("ค้าง ⌘"));
  EXPECT_EQ(mac.meanings()[4], "Spotlight");
}

}  // namespace
}  // namespace varno::app
