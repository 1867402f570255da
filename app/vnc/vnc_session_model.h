#pragma once
// One running VNC session as its screen shows it: the picture's size and whether the first picture is still
// coming, read every 250 ms while the screen is in front; the pictures per second for the info panel; and the
// local pointer, wheel and keys sent to the server; the floating tools' list and the special-keys row while it is
// open. The first of the four ways a session ends (the user's end,
// the session ending by itself, the tab closed, the screen gone) is the only one that acts.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "common/services/repeating_alarm.h"
#include "viewer/floating_tools.h"
#include "viewer/keyboard_panel.h"
#include "vnc/vnc_connect_model.h"
#include "vnc/vnc_input.h"

namespace varno::app {

inline constexpr std::chrono::milliseconds vnc_poll{250};

class VncSessionModel : public QObject, public RemoteKeyboard {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the VNC screens")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString address READ address CONSTANT)
  Q_PROPERTY(QString username READ username CONSTANT)
  Q_PROPERTY(bool isMac READ isMac CONSTANT)
  Q_PROPERTY(QString remoteName READ remoteName NOTIFY pictureChanged)
  Q_PROPERTY(int screenWidth READ screenWidth NOTIFY pictureChanged)
  Q_PROPERTY(int screenHeight READ screenHeight NOTIFY pictureChanged)
  Q_PROPERTY(bool waiting READ waiting NOTIFY pictureChanged)
  Q_PROPERTY(int rate READ rate NOTIFY rateChanged)
  Q_PROPERTY(bool showInfo READ showInfo WRITE setShowInfo NOTIFY showInfoChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  // When the session's screen started, in milliseconds since the epoch: the floating tools' clock counts from it.
  Q_PROPERTY(double startedAt READ startedAt CONSTANT)
  Q_PROPERTY(varno::app::ViewerToolList* tools READ tools CONSTANT)
  Q_PROPERTY(varno::app::KeyboardPanel* keyboard READ keyboard NOTIFY keyboardChanged)

 public:
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  VncSessionModel(VncTab tab, AlarmMaker alarms, SteadyNow steady, QDateTime startedAt, QObject* parent = nullptr);
  ~VncSessionModel() override;

  // Pointer at (x, y) over a picture `width` by `height` on screen, with the buttons held now.
  Q_INVOKABLE void pointer(double x, double y, double width, double height, int buttons, bool mouse, bool down);
  Q_INVOKABLE void wheel(double dy);
  // A key of this computer by its X key code; `text` is what it typed, empty for none.
  Q_INVOKABLE void key(int nativeScanCode, bool down, const QString& text);
  // The combination pressed elsewhere on the screen gave the picture the keys: the release of its key, which comes
  // to the picture, stays here, as the combination's key never reaches the remote.
  Q_INVOKABLE void keepReleaseOf(int nativeScanCode) { kept_release_ = nativeScanCode; }
  // The picture gained or lost the keyboard focus (or the window its activation).
  Q_INVOKABLE void focusChanged(bool focused);
  Q_INVOKABLE void nextLanguage() { tab_.connection->nextLanguage(); }
  // A small copy of the current picture whose longer side is at most `largest_side`; none before the first.
  [[nodiscard]] std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) const {
    return tab_.connection->pictureCopy(largest_side);
  }
  // The screen's place among the open remotes, which the switcher tool depends on.
  Q_INVOKABLE void place(bool full_screen, int open_tabs);
  // Runs the floating tool with this key.
  Q_INVOKABLE void use(const QString& key);
  Q_INVOKABLE void closeKeyboard();
  // The user ends the session.
  Q_INVOKABLE void end();
  // Reads size, picture state and, while the info panel is open, the rate: the poll's work.
  void readSize();

  [[nodiscard]] QString name() const { return tab_.device.name; }
  [[nodiscard]] QString address() const { return tab_.device.addressText(); }
  [[nodiscard]] QString username() const { return tab_.username.value_or(QString()); }
  [[nodiscard]] bool isMac() const { return tab_.device.isMac; }
  [[nodiscard]] QString remoteName() const { return remote_name_; }
  [[nodiscard]] int screenWidth() const { return size_.width(); }
  [[nodiscard]] int screenHeight() const { return size_.height(); }
  [[nodiscard]] bool waiting() const { return waiting_; }
  [[nodiscard]] int rate() const { return rate_; }
  [[nodiscard]] bool showInfo() const { return show_info_; }
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] double startedAt() const { return static_cast<double>(started_at_.toMSecsSinceEpoch()); }
  [[nodiscard]] bool ending() const { return ending_; }
  [[nodiscard]] ViewerToolList* tools() { return &tools_; }
  [[nodiscard]] KeyboardPanel* keyboard() const { return keyboard_.get(); }
  void setShowInfo(bool on);
  void setShown(bool shown);

  void sendKeyboard(std::uint32_t usage, bool down) override;
  void sendText(const QString& text) override;

 signals:
  void pictureChanged();
  void rateChanged();
  void showInfoChanged();
  void shownChanged();
  void keyboardChanged();
  // The "Switch devices and displays" tool was chosen.
  void switcherWanted();
  // The session ended by itself: the text says why; `wasShown` when its screen was in front.
  void endedByItself(const QString& text, bool wasShown);
  // The session is over, whichever way it ended: its screen closes.
  void closed();

 private:
  void readRate();
  void endedItself(std::optional<api::VncFailure> failure);
  void refreshTools();

  VncTab tab_;
  VncHardwareKeys keys_;
  std::unique_ptr<RepeatingAlarm> poll_;
  SteadyNow steady_;
  std::chrono::steady_clock::time_point rate_from_;
  QDateTime started_at_;
  QSize size_;
  QString remote_name_;
  bool waiting_ = false;
  int rate_ = 0;
  std::uint32_t last_shown_ = 0;
  bool show_info_ = false;
  bool shown_ = false;
  bool ending_ = false;
  // The key whose next release stays here (`keepReleaseOf`).
  std::optional<int> kept_release_;
  bool full_screen_ = false;
  int open_tabs_ = 1;
  ViewerToolList tools_;
  std::unique_ptr<KeyboardPanel> keyboard_;
};

}  // namespace varno::app
