#include "window_channel.h"

#include "main_window.h"

namespace varno::runner {

void WindowChannelImpl::setFullScreen(bool on) { window_.set_full_screen(on); }
void WindowChannelImpl::setClientSize(int width, int height, bool centre) {
  window_.set_client_size(width, height, centre);
}
void WindowChannelImpl::moveToBackground(const QString& trayText) { window_.move_to_background(trayText); }
void WindowChannelImpl::setTrayText(const QString& trayText) { tray_.set_tray_text(trayText); }
void WindowChannelImpl::sharingBarClipboard(bool open, bool possible) { tray_.set_clipboard_item(possible, open); }
void WindowChannelImpl::sharingBarFiles(bool possible) { tray_.set_send_files_item(possible); }
void WindowChannelImpl::bringToFront() { window_.bring_to_front(); }
void WindowChannelImpl::setAppearance(const QString& appearance) {
  window_.set_appearance_mode(appearance == QLatin1String("light") ? 0 : appearance == QLatin1String("dark") ? 1 : -1);
}
void WindowChannelImpl::comeBack() { window_.come_back(); }

}  // namespace varno::runner
