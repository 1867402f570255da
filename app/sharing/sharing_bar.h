#pragma once
// The UI's side of the tray's sharing menu. It holds the one stop, clipboard and send-files action of the latest
// share: a new share replaces the earlier one's, so the tray only ever reaches the newest share.
#include <QObject>
#include <QString>

#include <functional>

#include "shell/channels.h"

namespace varno::app {

class SharingBar : public QObject {
  Q_OBJECT
 public:
  // `window` may be null (a main program without the window channel): then the tray is never told anything.
  explicit SharingBar(WindowChannel* window, QObject* parent = nullptr);

  void setStopAction(std::function<void()> action) { stop_ = std::move(action); }
  void setClipboardAction(std::function<void()> action) { clipboard_ = std::move(action); }
  void setSendFilesAction(std::function<void()> action) { send_files_ = std::move(action); }
  void clearActions();

  void show(const QString& tray_text);
  void setTrayText(const QString& tray_text);
  void hide();
  void showClipboard(bool open, bool possible);
  void showFiles(bool possible);
  void bringToFront();

 private:
  WindowChannel* window_;
  std::function<void()> stop_;
  std::function<void()> clipboard_;
  std::function<void()> send_files_;
};

}  // namespace varno::app
