#pragma once
// The tools a VNC session offers on the floating bar: the switcher in full screen, the remote keyboard's
// language, the special keys and the connection facts. VNC has no notion of control, so every tool is always
// there and each sits on the bar.
#include <vector>

#include "viewer/viewer_tools.h"

namespace varno::app {

namespace vnc_tool_keys {
inline constexpr char language[] = "vnc-tool-language";
inline constexpr char keys[] = "vnc-tool-keys";
inline constexpr char info[] = "vnc-tool-info";
}  // namespace vnc_tool_keys

// The tools in the bar's order, in the language in force; the switcher counts the open tabs from two on.
[[nodiscard]] std::vector<ViewerTool> vncTools(bool full_screen, int open_tabs);

}  // namespace varno::app
