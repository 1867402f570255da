#pragma once
// The program's window as the tests see it: it does nothing and notes the full-screen changes and the client
// sizes asked of it.
#include <QString>
#include <QStringList>

#include <vector>

#include "shell/channels.h"

namespace varno::test {

class RecordingWindow final : public app::WindowChannel {
 public:
  void setFullScreen(bool on) override { full_screen.push_back(on); }
  void setClientSize(int width, int height, bool) override {
    sizes.append(QStringLiteral("%1×%2").arg(width).arg(height));
  }
  void moveToBackground(const QString&) override {}
  void setTrayText(const QString&) override {}
  void sharingBarClipboard(bool, bool) override {}
  void sharingBarFiles(bool) override {}
  void bringToFront() override {}
  void setAppearance(const QString&) override {}
  void comeBack() override {}

  std::vector<bool> full_screen;
  QStringList sizes;  // "width×height"
};

}  // namespace varno::test
