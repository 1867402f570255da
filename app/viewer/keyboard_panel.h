#pragma once
// The strip of special keys under the remote picture: hide, the optional language switch, the four modifiers of
// the remote's system with their shortcut panels and Hold tiles, and eight plain keys. Keys go to the remote as
// USB HID usages (page 7 in the upper 16 bits) in the order the panel makes them; a held modifier stays down
// until the next plain key or shortcut, or until its own key is tapped again.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <vector>

namespace varno::app {

// What the panel types on: the joined session or a VNC connection.
class RemoteKeyboard {
 public:
  virtual ~RemoteKeyboard() = default;
  virtual void sendKeyboard(std::uint32_t usage, bool down) = 0;
  virtual void sendText(const QString& text) = 0;
};

namespace usage {
inline constexpr std::uint32_t page = 0x70000;
inline constexpr std::uint32_t a = page | 0x04, c = page | 0x06, r = page | 0x15, v = page | 0x19,
                               x = page | 0x1B, z = page | 0x1D, three = page | 0x20, four = page | 0x21,
                               enter = page | 0x28, escape = page | 0x29, backspace = page | 0x2A,
                               tab = page | 0x2B, space = page | 0x2C, right = page | 0x4F, left = page | 0x50,
                               down = page | 0x51, up = page | 0x52, left_control = page | 0xE0,
                               left_shift = page | 0xE1, left_alt = page | 0xE2, left_meta = page | 0xE3;
}  // namespace usage

class KeyboardPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by a viewing screen")
  Q_PROPERTY(bool languageKey READ languageKey CONSTANT)
  Q_PROPERTY(QStringList modifiers READ modifiers CONSTANT)
  Q_PROPERTY(QStringList plainKeys READ plainKeys CONSTANT)
  Q_PROPERTY(QList<bool> lit READ lit NOTIFY changed)
  Q_PROPERTY(int openModifier READ openModifier NOTIFY changed)
  Q_PROPERTY(QString holdTitle READ holdTitle NOTIFY changed)
  Q_PROPERTY(QStringList shortcuts READ shortcuts NOTIFY changed)
  Q_PROPERTY(QStringList meanings READ meanings NOTIFY changed)
  // Whether the program is the one in front; follows the application's state unless a test sets it.
  Q_PROPERTY(bool inFront READ inFront WRITE setInFront NOTIFY inFrontChanged)

 public:
  // `mac_keys`: the remote is a Mac (its modifier table; Left Control and Left Meta exchanged on sending).
  // Without `ctrl_alt_del` the Ctrl+Alt+Del shortcut is not offered; without `next_language` the language key is
  // not shown.
  KeyboardPanel(RemoteKeyboard& keyboard, bool mac_keys, bool ctrl_alt_del, bool next_language,
                QObject* parent = nullptr);
  // Releases the held modifiers.
  ~KeyboardPanel() override;

  [[nodiscard]] bool languageKey() const { return next_language_; }
  [[nodiscard]] QStringList modifiers() const;
  [[nodiscard]] QStringList plainKeys() const;
  // Per modifier: held, or its shortcut panel open.
  [[nodiscard]] QList<bool> lit() const;
  // The modifier whose shortcut panel is open, -1 for none.
  [[nodiscard]] int openModifier() const { return open_; }
  [[nodiscard]] QString holdTitle() const;
  // The open panel's shortcuts (labels and, in the language in force, meanings) after its Hold tile.
  [[nodiscard]] QStringList shortcuts() const;
  [[nodiscard]] QStringList meanings() const;
  [[nodiscard]] bool inFront() const { return in_front_; }
  // Leaving the front forgets the held modifiers (`leftFront`).
  void setInFront(bool in_front);

  Q_INVOKABLE void hide();
  Q_INVOKABLE void switchLanguage();
  Q_INVOKABLE void tapModifier(int index);
  Q_INVOKABLE void holdOpen();
  Q_INVOKABLE void sendShortcut(int index);
  Q_INVOKABLE void pressPlain(int index);
  Q_INVOKABLE void closePanel();
  // The app left the front: keyboard capture lets go of every key on the remote, so the held set is only
  // forgotten.
  Q_INVOKABLE void leftFront();

  struct Shortcut {
    QString label;
    std::vector<std::uint32_t> keys;
    const char* meaning;
    bool system = false;
  };
  struct Modifier {
    QString name;
    QString symbol;
    std::uint32_t key;
    std::vector<Shortcut> shortcuts;
  };

 signals:
  void changed();
  void inFrontChanged();
  void closeRequested();
  void ctrlAltDelRequested();
  void nextLanguageRequested();

 private:
  [[nodiscard]] std::uint32_t usage_of(std::uint32_t key) const;
  [[nodiscard]] const std::vector<Modifier>& table() const;
  [[nodiscard]] std::vector<const Shortcut*> offered(int modifier) const;
  void press_and_release(std::uint32_t usage);
  void release_modifiers();

  RemoteKeyboard& keyboard_;
  bool mac_keys_;
  bool ctrl_alt_del_;
  bool next_language_;
  // Held modifiers' physical keys in the order they were pressed.
  std::vector<std::uint32_t> held_;
  int open_ = -1;
  bool in_front_;
};

}  // namespace varno::app
