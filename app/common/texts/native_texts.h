#pragma once
// The texts that the main program shows itself (its tray menu, among others), sent to it in the UI's language at
// start and again after every change of language.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>

#include "shell/channels.h"
#include "common/texts/app_texts.h"

namespace varno::app {

// The keys of the texts map, in the order they are sent.
inline constexpr std::array<const char*, 28> native_text_keys = {
    "openVarNo",        "quitVarNo",         "stopSharing",      "sendFiles",
    "shareClipboard",   "filePanelPrompt",   "filePanelMessage", "sharingNow",
    "waitingForRequest", "remotingNow",      "shareLinkChooser", "shareQrChooser",
    "channelSharing",   "channelRequests",   "channelEnded",     "channelAway",
    "channelEntries",   "requestTitle",      "requestText",      "filesTitle",
    "filesText",        "stoppedTitle",      "stoppedText",      "broadcastStartFromApp",
    "broadcastFailed",  "broadcastPeerLeft", "broadcastPeerAway", "broadcastStopped"};

class NativeTexts : public QObject {
  Q_OBJECT
 public:
  // Sends the map at once and after every change of the texts' locale; a null channel is ignored.
  NativeTexts(AppTexts& texts, TextsChannel* channel, QObject* parent = nullptr);

  // The texts map in the language now in force.
  [[nodiscard]] static QVariantMap of();

 private:
  void send();

  AppTexts& texts_;
  TextsChannel* channel_;
  QString sent_locale_;
};

}  // namespace varno::app
