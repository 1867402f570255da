#include "vnc/vnc_tools.h"

namespace varno::app {

namespace {

ViewerTool tool(const char* key, const char* label, const char* icon) {
  ViewerTool t;
  t.key = QString::fromLatin1(key);
  t.label = qtTrId(label);
  t.icon = QString::fromUtf8(icon);
  return t;
}

}  // namespace

std::vector<ViewerTool> vncTools(bool full_screen, int open_tabs) {
  std::vector<ViewerTool> tools;
  if (full_screen) {
    ViewerTool switcher = tool(tool_keys::switcher, "viewerSwitcher", "⧉");
    if (open_tabs >= 2) switcher.count = open_tabs;
    tools.push_back(switcher);
  }
  ViewerTool language = tool(vnc_tool_keys::language, "vncToolLanguage", "");
  language.mark = qtTrId("vncLanguageMark");
  tools.push_back(language);
  tools.push_back(tool(vnc_tool_keys::keys, "vncToolKeys", "⌨"));
  tools.push_back(tool(vnc_tool_keys::info, "vncToolInfo", "ⓘ"));
  return tools;
}

}  // namespace varno::app
