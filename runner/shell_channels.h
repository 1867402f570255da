#pragma once
// The main program's ends of the texts, notice, links and frame channels.
#include <QString>
#include <QVariant>

#include <functional>

#include "shell/channels.h"
#include "sharing_tray.h"

namespace varno::runner {

class TextsChannelImpl final : public app::TextsChannel {
 public:
  explicit TextsChannelImpl(SharingTray& tray) : tray_(tray) {}
  bool set(const QVariantMap& texts) override;

 private:
  SharingTray& tray_;
};

class NoticeChannelImpl final : public app::NoticeChannel {
 public:
  explicit NoticeChannelImpl(SharingTray& tray) : tray_(tray) {}
  void show(const QString& title, const QString& text) override { tray_.show_notice(title, text); }

 private:
  SharingTray& tray_;
};

// Holds the pending join link until the UI first asks for it; afterwards links go to the UI at once.
class LinksChannelImpl final : public app::LinksChannel {
 public:
  explicit LinksChannelImpl(QString pending) : pending_(std::move(pending)) {}
  QVariant initial() override;
  // A forwarded text: kept or sent when it begins with "varno://j/", dropped otherwise.
  void forwarded(const QString& text);

 private:
  QString pending_;
  bool ready_ = false;
};

class FrameChannelImpl final : public app::FrameChannel {
 public:
  explicit FrameChannelImpl(qint64 texture_id) : texture_id_(texture_id) {}
  qint64 videoTextureId() override { return texture_id_; }

 private:
  qint64 texture_id_;
};

}  // namespace varno::runner
