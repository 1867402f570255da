#include "shell_channels.h"

namespace varno::runner {

bool TextsChannelImpl::set(const QVariantMap& texts) {
  const auto text = [&texts](const char* key) -> std::optional<QString> {
    const QVariant v = texts.value(QLatin1String(key));
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
  };
  const auto open = text("openVarNo"), stop = text("stopSharing"), send = text("sendFiles"),
             clipboard = text("shareClipboard"), quit = text("quitVarNo");
  if (!open || !stop || !send || !clipboard || !quit) return false;
  tray_.set_labels({.open = *open, .stop_sharing = *stop, .send_files = *send, .share_clipboard = *clipboard,
                    .quit = *quit});
  return true;
}

QVariant LinksChannelImpl::initial() {
  ready_ = true;
  if (pending_.isEmpty()) return {};
  return std::exchange(pending_, QString());
}

void LinksChannelImpl::forwarded(const QString& text) {
  if (!text.startsWith(QStringLiteral("varno://j/"))) return;
  if (ready_)
    emit link(text);
  else
    pending_ = text;
}

}  // namespace varno::runner
