#include "vnc/vnc_tools.h"

namespace varno::app {

std::vector<ViewerTool> vncTools(bool full_screen, int open_tabs) {
  std::vector<ViewerTool> tools;
  if (full_screen) {
    ViewerTool switcher = makeTool(tool_keys::switcher, qtTrId("viewerSwitcher"), "⧉");
    if (open_tabs >= 2) switcher.count = open_tabs;
    tools.push_back(switcher);
  }
  ViewerTool language = makeTool(vnc_tool_keys::language, qtTrId("vncToolLanguage"));
  language.mark = qtTrId("vncLanguageMark");
  tools.push_back(language);
  tools.push_back(makeTool(vnc_tool_keys::keys, qtTrId("vncToolKeys"), "⌨"));
  tools.push_back(makeTool(vnc_tool_keys::info, qtTrId("vncToolInfo"), "ⓘ"));
  return tools;
}

}  // namespace varno::app
