#include "viewer/keyboard_panel.h"

#include <algorithm>
#include <array>
#include <ranges>

#include <QGuiApplication>

#include "common/texts/language_news.h"

namespace varno::app {

namespace {

using Modifier = KeyboardPanel::Modifier;
using namespace usage;

const std::vector<Modifier>& pc_modifiers() {
  static const std::vector<Modifier> table{
      {QStringLiteral("Ctrl"), QStringLiteral("Ctrl"), left_control,
       {{QStringLiteral("Ctrl + C"), {left_control, c}, "keysCopy"},
        {QStringLiteral("Ctrl + V"), {left_control, v}, "keysPaste"},
        {QStringLiteral("Ctrl + X"), {left_control, x}, "keysCut"},
        {QStringLiteral("Ctrl + Z"), {left_control, z}, "keysUndo"},
        {QStringLiteral("Ctrl + A"), {left_control, a}, "keysSelectAll"},
        {QStringLiteral("Ctrl+Alt+Del"), {}, "viewerWindowsOnly", true}}},
      {QStringLiteral("Shift"), QStringLiteral("Shift"), left_shift,
       {{QStringLiteral("Shift + ←"), {left_shift, left}, "keysSelectLeft"},
        {QStringLiteral("Shift + →"), {left_shift, right}, "keysSelectRight"},
        {QStringLiteral("Shift + ↑"), {left_shift, up}, "keysSelectUp"},
        {QStringLiteral("Shift + ↓"), {left_shift, down}, "keysSelectDown"},
        {QStringLiteral("Shift + Alt"), {left_shift, left_alt}, "viewerSwitchLanguage"}}},
      {QStringLiteral("Alt"), QStringLiteral("Alt"), left_alt, {}},
      {QStringLiteral("Win"), QStringLiteral("Win"), left_meta, {}},
  };
  return table;
}

const std::vector<Modifier>& mac_modifiers() {
  static const std::vector<Modifier> table{
      {QStringLiteral("⌘ Cmd"), QStringLiteral("⌘"), left_meta,
       {{QStringLiteral("⌘ C"), {left_meta, c}, "keysCopy"},
        {QStringLiteral("⌘ V"), {left_meta, v}, "keysPaste"},
        {QStringLiteral("⌘ X"), {left_meta, x}, "keysCut"},
        {QStringLiteral("⌘ R"), {left_meta, r}, "keysReload"},
        {QStringLiteral("⌘ Space"), {left_meta, space}, "keysSpotlight"},
        {QStringLiteral("⌘ ⇧ 3"), {left_meta, left_shift, three}, "keysCaptureScreen"},
        {QStringLiteral("⌘ ⇧ 4"), {left_meta, left_shift, four}, "keysCapturePart"}}},
      {QStringLiteral("⇧ Shift"), QStringLiteral("⇧"), left_shift, {}},
      {QStringLiteral("⌥ Opt"), QStringLiteral("⌥"), left_alt, {}},
      {QStringLiteral("⌃ Ctrl"), QStringLiteral("⌃"), left_control, {}},
  };
  return table;
}

struct Plain {
  const char* label;
  std::uint32_t usage;
};
constexpr std::array plain_keys{Plain{"Esc", escape},  Plain{"Tab", tab},       Plain{"←", left},
                                Plain{"↑", up},        Plain{"↓", down},        Plain{"→", right},
                                Plain{"⌫", backspace}, Plain{"Enter", enter}};

}  // namespace

KeyboardPanel::KeyboardPanel(RemoteKeyboard& keyboard, bool mac_keys, bool ctrl_alt_del, bool next_language,
                             QObject* parent)
    : QObject(parent),
      keyboard_(keyboard),
      mac_keys_(mac_keys),
      ctrl_alt_del_(ctrl_alt_del),
      next_language_(next_language),
      in_front_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &KeyboardPanel::changed);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { setInFront(state == Qt::ApplicationActive); });
}

void KeyboardPanel::setInFront(bool in_front) {
  if (in_front == in_front_) return;
  in_front_ = in_front;
  if (!in_front_) leftFront();
  emit inFrontChanged();
}

KeyboardPanel::~KeyboardPanel() {
  for (const std::uint32_t key : held_) keyboard_.sendKeyboard(usage_of(key), false);
}

const std::vector<Modifier>& KeyboardPanel::table() const { return mac_keys_ ? mac_modifiers() : pc_modifiers(); }

std::uint32_t KeyboardPanel::usage_of(std::uint32_t key) const {
  if (!mac_keys_) return key;
  if (key == left_control) return left_meta;
  if (key == left_meta) return left_control;
  return key;
}

QStringList KeyboardPanel::modifiers() const {
  QStringList names;
  for (const Modifier& m : table()) names << m.name;
  return names;
}

QStringList KeyboardPanel::plainKeys() const {
  QStringList labels;
  for (const Plain& p : plain_keys) labels << QString::fromUtf8(p.label);
  if (mac_keys_) labels.back() = QStringLiteral("return");
  return labels;
}

QList<bool> KeyboardPanel::lit() const {
  QList<bool> out;
  for (int i = 0; i < static_cast<int>(table().size()); ++i)
    out << (i == open_ || std::ranges::find(held_, table()[static_cast<std::size_t>(i)].key) != held_.end());
  return out;
}

std::vector<const KeyboardPanel::Shortcut*> KeyboardPanel::offered(int modifier) const {
  std::vector<const Shortcut*> out;
  if (modifier < 0 || modifier >= static_cast<int>(table().size())) return out;
  for (const Shortcut& s : table()[static_cast<std::size_t>(modifier)].shortcuts)
    if (!s.system || ctrl_alt_del_) out.push_back(&s);
  return out;
}

QString KeyboardPanel::holdTitle() const {
  if (open_ < 0) return {};
  return qtTrId("keysHold").arg(table()[static_cast<std::size_t>(open_)].symbol);
}

QStringList KeyboardPanel::shortcuts() const {
  QStringList labels;
  for (const Shortcut* s : offered(open_)) labels << s->label;
  return labels;
}

QStringList KeyboardPanel::meanings() const {
  QStringList texts;
  for (const Shortcut* s : offered(open_)) texts << qtTrId(s->meaning);
  return texts;
}

void KeyboardPanel::closePanel() {
  if (open_ < 0) return;
  open_ = -1;
  emit changed();
}

void KeyboardPanel::hide() {
  closePanel();
  emit closeRequested();
}

void KeyboardPanel::switchLanguage() {
  closePanel();
  if (next_language_) emit nextLanguageRequested();
}

void KeyboardPanel::tapModifier(int index) {
  if (index < 0 || index >= static_cast<int>(table().size())) return;
  const std::uint32_t key = table()[static_cast<std::size_t>(index)].key;
  if (const auto at = std::ranges::find(held_, key); at != held_.end()) {
    open_ = -1;
    held_.erase(at);
    emit changed();
    keyboard_.sendKeyboard(usage_of(key), false);
    return;
  }
  open_ = open_ == index ? -1 : index;
  emit changed();
}

void KeyboardPanel::holdOpen() {
  if (open_ < 0) return;
  const std::uint32_t key = table()[static_cast<std::size_t>(open_)].key;
  open_ = -1;
  const bool held = std::ranges::find(held_, key) != held_.end();
  if (!held) held_.push_back(key);
  emit changed();
  if (!held) keyboard_.sendKeyboard(usage_of(key), true);
}

void KeyboardPanel::sendShortcut(int index) {
  const std::vector<const Shortcut*> shown = offered(open_);
  if (index < 0 || index >= static_cast<int>(shown.size())) return;
  const Shortcut& shortcut = *shown[static_cast<std::size_t>(index)];
  closePanel();
  if (shortcut.system) return emit ctrlAltDelRequested();
  for (const std::uint32_t key : shortcut.keys) keyboard_.sendKeyboard(usage_of(key), true);
  for (const std::uint32_t key : std::views::reverse(shortcut.keys)) keyboard_.sendKeyboard(usage_of(key), false);
  release_modifiers();
}

void KeyboardPanel::pressPlain(int index) {
  if (index < 0 || index >= static_cast<int>(plain_keys.size())) return;
  press_and_release(plain_keys[static_cast<std::size_t>(index)].usage);
}

void KeyboardPanel::press_and_release(std::uint32_t key_usage) {
  keyboard_.sendKeyboard(key_usage, true);
  keyboard_.sendKeyboard(key_usage, false);
  release_modifiers();
}

void KeyboardPanel::release_modifiers() {
  if (held_.empty()) return;
  for (const std::uint32_t key : held_) keyboard_.sendKeyboard(usage_of(key), false);
  held_.clear();
  emit changed();
}

void KeyboardPanel::leftFront() {
  if (held_.empty()) return;
  held_.clear();
  emit changed();
}

}  // namespace varno::app
