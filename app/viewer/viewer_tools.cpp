#include "viewer/viewer_tools.h"

#include <array>

namespace varno::app {

ViewerTool makeTool(const char* key, QString label, const char* icon) {
  ViewerTool t;
  t.key = QString::fromLatin1(key);
  t.label = std::move(label);
  t.icon = QString::fromUtf8(icon);
  return t;
}

bool serviceDesktop(const QString& os) { return os == u"Windows" || os == u"Linux"; }

bool sharerHasKeyboard(const QString& os) { return serviceDesktop(os) || os == u"macOS"; }

std::vector<ViewerTool> viewerTools(const ToolFacts& facts) {
  std::vector<ViewerTool> tools;
  const bool keyboard = facts.control && sharerHasKeyboard(facts.sharer_os);
  if (facts.full_screen) {
    ViewerTool switcher = makeTool(tool_keys::switcher, qtTrId("viewerSwitcher"), "⧉");
    if (facts.open_tabs > 1) {
      switcher.count = facts.open_tabs;
    } else if (facts.shown_displays >= 2) {
      switcher.count = facts.shown_displays;
    }
    tools.push_back(switcher);
  }
  if (keyboard) tools.push_back(makeTool(tool_keys::keyboard, qtTrId("viewerSpecialKeys"), "⌨"));
  if (facts.files_open) {
    ViewerTool files = makeTool(tool_keys::files, qtTrId("viewerSendFiles"), "⇪");
    files.flagged = facts.offer_waiting;
    tools.push_back(files);
  }
  if (keyboard) {
    ViewerTool language = makeTool(tool_keys::language, qtTrId("viewerSwitchLanguage"));
    language.mark = qtTrId("viewerLanguageMark");
    tools.push_back(language);
  }
  if (facts.control && facts.own_device && !facts.offered_version.isEmpty()) {
    ViewerTool update = makeTool(tool_keys::update, qtTrId("viewerUpdate"), "⟳");
    update.caption = qtTrId("viewerVersion").arg(facts.offered_version);
    update.on_bar = false;
    tools.push_back(update);
  }
  if (facts.control && serviceDesktop(facts.sharer_os) && !facts.admin_unreachable) {
    ViewerTool keys = makeTool(tool_keys::ctrl_alt_del, QStringLiteral("Ctrl+Alt+Del"));
    keys.mark = QStringLiteral("Ctrl Alt Del");
    keys.caption = qtTrId("viewerWindowsOnly");
    keys.on_bar = false;
    tools.push_back(keys);
  }
  if (facts.control && facts.sharer_os == u"Android") {
    tools.push_back(makeTool(tool_keys::back, qtTrId("viewerBack"), "←"));
    tools.push_back(makeTool(tool_keys::home, qtTrId("viewerHome"), "○"));
    tools.push_back(makeTool(tool_keys::recents, qtTrId("viewerRecents"), "□"));
  }
  return tools;
}

std::vector<SizeChip> sizeChips(int picture_width, int picture_height) {
  struct Preset {
    int width;
    int height;
    const char* label;
  };
  static constexpr std::array presets{Preset{800, 600, "800 × 600"}, Preset{1024, 768, "1024 × 768"},
                                      Preset{1280, 720, "1280 × 720 (720p)"},
                                      Preset{1920, 1080, "1920 × 1080 (1080p)"}};
  std::vector<SizeChip> chips;
  bool preset_size = false;
  for (const Preset& p : presets) preset_size |= p.width == picture_width && p.height == picture_height;
  if (!preset_size)
    chips.push_back({picture_width, picture_height,
                     QStringLiteral("%1 × %2").arg(picture_width).arg(picture_height), true});
  for (const Preset& p : presets)
    chips.push_back({p.width, p.height, QString::fromUtf8(p.label),
                     p.width == picture_width && p.height == picture_height});
  return chips;
}

QString pathText(api::ConnectionPath path) {
  switch (path) {
    case api::ConnectionPath::direct:
      return qtTrId("viewerPathDirect");
    case api::ConnectionPath::quicRelay:
      return qtTrId("viewerPathRelay");
    case api::ConnectionPath::wssRelay:
      return qtTrId("viewerPathFallback");
    case api::ConnectionPath::unknown:
      break;
  }
  return {};
}

QStringList sessionFactRows(const FactsOfSession& facts) {
  QStringList rows;
  if (facts.path != api::ConnectionPath::unknown) rows << qtTrId("viewerFactPath") << pathText(facts.path);
  if (facts.picture_width != 0)
    rows << qtTrId("viewerFactPictureSize")
         << QStringLiteral("%1 × %2").arg(facts.picture_width).arg(facts.picture_height);
  rows << qtTrId("viewerFactReceived")
       << qtTrId("viewerFrames", static_cast<int>(facts.frames)) + QStringLiteral(" · ") +
              QString::number(facts.kilobytes) + QStringLiteral(" KB");
  rows << qtTrId("viewerFactEncryption") << qtTrId("viewerEndToEnd");
  if (facts.control)
    rows << qtTrId("viewerFactClipboard")
         << (facts.clipboard_open ? qtTrId("viewerClipboardShared") : qtTrId("viewerClipboardOff"));
  return rows;
}

}  // namespace varno::app
