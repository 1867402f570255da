#include "home/incoming_links.h"

namespace varno::app {

IncomingLinks::IncomingLinks(LinksChannel* channel, QString join_prefix, QObject* parent)
    : QObject(parent), channel_(channel), join_prefix_(std::move(join_prefix)) {}

void IncomingLinks::start() {
  if (!channel_) return;
  connect(channel_, &LinksChannel::link, this, &IncomingLinks::arrived);
  const QVariant first = channel_->initial();
  if (first.typeId() == QMetaType::QString) arrived(first.toString());
}

void IncomingLinks::arrived(const QString& text) {
  if (longerThanAnyJoin(text, join_prefix_)) return emit refusedLong();
  auto link = share_link_from(text, join_prefix_);
  if (!link) return;
  pending_ = std::move(link);
  emit arrivedLink();
}

QString IncomingLinks::take() {
  return std::exchange(pending_, std::nullopt).value_or(QString());
}

}  // namespace varno::app
