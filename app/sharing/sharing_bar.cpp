#include "sharing/sharing_bar.h"

namespace varno::app {

SharingBar::SharingBar(WindowChannel* window, QObject* parent) : QObject(parent), window_(window) {
  if (!window_) return;
  // The stop action stays with its share after it was cleared: a late stop finds that share already stopped.
  connect(window_, &WindowChannel::sharingBarStop, this, [this] {
    if (stop_) stop_();
  });
  connect(window_, qOverload<>(&WindowChannel::sharingBarClipboard), this, [this] {
    if (clipboard_) clipboard_();
  });
  connect(window_, &WindowChannel::sharingBarSendFiles, this, [this] {
    if (send_files_) send_files_();
  });
}

void SharingBar::clearActions() {
  clipboard_ = nullptr;
  send_files_ = nullptr;
}

void SharingBar::show(const QString& tray_text) {
  if (window_) window_->moveToBackground(tray_text);
}

void SharingBar::setTrayText(const QString& tray_text) {
  if (window_) window_->setTrayText(tray_text);
}

void SharingBar::hide() {
  if (window_) window_->comeBack();
}

void SharingBar::showClipboard(bool open, bool possible) {
  if (window_) window_->sharingBarClipboard(open, possible);
}

void SharingBar::showFiles(bool possible) {
  if (window_) window_->sharingBarFiles(possible);
}

void SharingBar::bringToFront() {
  if (window_) window_->bringToFront();
}

}  // namespace varno::app
