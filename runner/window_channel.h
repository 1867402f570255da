#pragma once
// The main program's end of the window channel.
#include "shell/channels.h"

namespace varno::runner {

class MainWindow;

class WindowChannelImpl final : public app::WindowChannel {
 public:
  WindowChannelImpl(MainWindow& window, class SharingTray& tray) : window_(window), tray_(tray) {}

  void setFullScreen(bool on) override;
  void setClientSize(int width, int height, bool centre) override;
  void moveToBackground(const QString& trayText) override;
  void setTrayText(const QString& trayText) override;
  void sharingBarClipboard(bool open, bool possible) override;
  void sharingBarFiles(bool possible) override;
  void bringToFront() override;
  void setAppearance(const QString& appearance) override;
  void comeBack() override;

 private:
  MainWindow& window_;
  SharingTray& tray_;
};

}  // namespace varno::runner
