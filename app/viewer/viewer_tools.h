#pragma once
// The tools a viewing screen offers for its session, which of them sit on the floating bar, and the facts and
// window sizes of its details panel: pure rules over what the screen knows, so that they are tested as tables.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "api_types.h"

namespace varno::app {

// One tool. `icon` is a glyph drawn when there is no `mark`; a tile shows `caption` instead of `label` when it
// has one; `count` is a number badge.
struct ViewerTool {
  QString key;
  QString label;
  QString icon;
  QString mark;
  QString caption;
  bool flagged = false;
  bool on_bar = true;
  std::optional<int> count;
  bool operator==(const ViewerTool&) const = default;
};

// A tool on the bar by its key, its label and the glyph drawn for it.
[[nodiscard]] ViewerTool makeTool(const char* key, QString label, const char* icon = "");

// What the viewing screen knows when it lists its tools.
struct ToolFacts {
  bool full_screen = false;
  bool control = false;
  // The sharer's operating system as it told it.
  QString sharer_os{};
  bool files_open = false;
  // The sharer offered files that this side has not answered.
  bool offer_waiting = false;
  // The tab is one of the user's own devices.
  bool own_device = false;
  QString offered_version{};
  bool admin_unreachable = false;
  int open_tabs = 1;
  int shown_displays = 1;
};

// The keys of the tools, which the screen's actions are chosen by.
namespace tool_keys {
inline constexpr char switcher[] = "viewer-switcher";
inline constexpr char keyboard[] = "viewer-keyboard";
inline constexpr char files[] = "files-button";
inline constexpr char language[] = "viewer-language";
inline constexpr char update[] = "viewer-update";
inline constexpr char ctrl_alt_del[] = "viewer-ctrl-alt-del";
inline constexpr char back[] = "viewer-android-back";
inline constexpr char home[] = "viewer-android-home";
inline constexpr char recents[] = "viewer-android-recents";
}  // namespace tool_keys

// A desktop whose sharer runs the service for administrator windows and Ctrl+Alt+Del: "Windows", and this
// build's own system, which passes "Linux" where the other passes "Windows".
[[nodiscard]] bool serviceDesktop(const QString& os);
// The sharer's system has a physical keyboard to type on.
[[nodiscard]] bool sharerHasKeyboard(const QString& os);

// The tools in the bar's order, in the language in force.
[[nodiscard]] std::vector<ViewerTool> viewerTools(const ToolFacts& facts);

// The window-size chips of the details panel: the picture's own size first when it is none of the presets.
struct SizeChip {
  int width = 0;
  int height = 0;
  QString label;
  // The chip is the picture's own size.
  bool marked = false;
  bool operator==(const SizeChip&) const = default;
};
[[nodiscard]] std::vector<SizeChip> sizeChips(int picture_width, int picture_height);

// The connection facts of the details panel as (label, value) rows.
struct FactsOfSession {
  api::ConnectionPath path = api::ConnectionPath::unknown;
  int picture_width = 0;
  int picture_height = 0;
  std::int64_t frames = 0;
  std::int64_t kilobytes = 0;
  bool control = false;
  bool clipboard_open = false;
};
[[nodiscard]] QStringList sessionFactRows(const FactsOfSession& facts);

[[nodiscard]] QString pathText(api::ConnectionPath path);

}  // namespace varno::app
