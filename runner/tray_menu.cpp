#include "tray_menu.h"

#include <QRegularExpression>

namespace varno::runner {

std::vector<TrayMenuItem> tray_menu(const TrayState& state, const TrayLabels& labels, const QString& title) {
  const TrayMenuItem separator{.separator = true};
  std::vector<TrayMenuItem> items = {{.text = title}, separator};
  if (state.sharing) {
    items.push_back({.text = state.tray_text});
    items.push_back(separator);
  }
  items.push_back({.text = labels.open, .action = TrayAction::open});
  if (state.sharing && state.clipboard_shown)
    items.push_back({.text = labels.share_clipboard, .action = TrayAction::share_clipboard, .checkable = true,
                     .checked = state.clipboard_checked});
  if (state.sharing && state.send_files_shown)
    items.push_back({.text = labels.send_files, .action = TrayAction::send_files});
  if (state.sharing) items.push_back({.text = labels.stop_sharing, .action = TrayAction::stop_sharing});
  items.push_back(separator);
  items.push_back({.text = labels.quit, .action = TrayAction::quit});
  return items;
}

QString tray_title(const QString& version) {
  static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(\\.\\d+)?$"));
  const auto match = numbers.match(version);
  if (!match.hasMatch()) return QStringLiteral("VarNo");
  return QStringLiteral("VarNo %1.%2.%3").arg(match.captured(1), match.captured(2), match.captured(3));
}

}  // namespace varno::runner
