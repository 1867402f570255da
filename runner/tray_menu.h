#pragma once
// The tray menu's items for the tray's present state: a title, and while a share runs its text and actions.
#include <QString>

#include <vector>

namespace varno::runner {

enum class TrayAction { none = 0, open = 1, stop_sharing = 2, share_clipboard = 3, send_files = 4, quit = 5 };

struct TrayLabels {
  QString open = QStringLiteral("Open VarNo");
  QString stop_sharing = QStringLiteral("Stop sharing");
  QString send_files = QStringLiteral("Send files…");
  QString share_clipboard = QStringLiteral("Share the clipboard");
  QString quit = QStringLiteral("Quit VarNo");
};

struct TrayState {
  bool sharing = false;
  QString tray_text;  // empty when not sharing
  bool clipboard_shown = false;
  bool clipboard_checked = false;
  bool send_files_shown = false;
};

struct TrayMenuItem {
  bool separator = false;
  QString text;
  TrayAction action = TrayAction::none;  // none: shown greyed
  bool checkable = false;
  bool checked = false;
  bool operator==(const TrayMenuItem&) const = default;
};

[[nodiscard]] std::vector<TrayMenuItem> tray_menu(const TrayState& state, const TrayLabels& labels,
                                                  const QString& title);

// "VarNo" and the first three numbers of the version ("1.0.4.12" gives "VarNo 1.0.4"); "VarNo" alone when the
// version does not have them.
[[nodiscard]] QString tray_title(const QString& version);

}  // namespace varno::runner
