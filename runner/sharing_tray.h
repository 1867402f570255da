#pragma once
// The tray icon: its menu opens the window and quits, and while a share runs it shows the share and its actions.
// Notices appear as balloons from it.
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

#include "tray_menu.h"

namespace varno::runner {

class SharingTray : public QObject {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void()> open, share_clipboard, send_files, stop_sharing, quit;
  };

  SharingTray(Callbacks callbacks, QIcon icon, QString title, QObject* parent = nullptr);

  // True when a tray host shows the icon; closing the window only hides it then.
  [[nodiscard]] bool really_shown() const;

  void set_labels(TrayLabels labels) { labels_ = std::move(labels); }
  void start_sharing(const QString& text);
  // The running share's line and tooltip say `text` from now on; nothing changes when no share runs.
  void set_tray_text(const QString& text);
  void end_sharing();
  [[nodiscard]] bool sharing() const { return state_.sharing; }
  void set_clipboard_item(bool shown, bool checked);
  void set_send_files_item(bool shown);
  void show_notice(const QString& title, const QString& text);

  [[nodiscard]] std::vector<TrayMenuItem> menu_items() const { return tray_menu(state_, labels_, title_); }
  [[nodiscard]] QString tip() const;
  // Runs the callback of a chosen item, as a click in the menu does.
  void choose(TrayAction action);
  // The menu the icon opens; it is filled anew each time it is about to show.
  [[nodiscard]] QMenu& menu() { return menu_; }

 private:
  void fill_menu();
  void update_tip();
  void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon kind);

  Callbacks callbacks_;
  QString title_;
  TrayState state_;
  TrayLabels labels_;
  bool notice_click_ = false;
  bool markup_ = false;
  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace varno::runner
