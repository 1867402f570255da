#include "home/incoming_links.h"

#include <QRegularExpression>

namespace varno::app {
namespace {

bool is_token(const QString& text) {
  static const QRegularExpression token(QStringLiteral("^[0-9A-Za-z_-]+$"));
  return token.match(text).hasMatch();
}

}  // namespace

std::optional<QString> share_link_from(const QString& text, const QString& join_prefix) {
  const QString trimmed = text.trimmed();
  const qsizetype hash = trimmed.indexOf(u'#');
  if (hash < 0) return std::nullopt;
  const QString before = trimmed.left(hash);
  const QString secret = trimmed.mid(hash + 1);
  QString code;
  for (const QString& prefix : {join_prefix, QStringLiteral("varno://j/")}) {
    if (before.startsWith(prefix)) {
      code = before.mid(prefix.size());
      break;
    }
  }
  if (code.endsWith(u'/')) code.chop(1);
  if (!is_token(code) || !is_token(secret)) return std::nullopt;
  return join_prefix + code + u'#' + secret;
}

IncomingLinks::IncomingLinks(LinksChannel* channel, QString join_prefix, QObject* parent)
    : QObject(parent), channel_(channel), join_prefix_(std::move(join_prefix)) {}

void IncomingLinks::start() {
  if (!channel_) return;
  connect(channel_, &LinksChannel::link, this, &IncomingLinks::arrived);
  const QVariant first = channel_->initial();
  if (first.typeId() == QMetaType::QString) arrived(first.toString());
}

void IncomingLinks::arrived(const QString& text) {
  auto link = share_link_from(text, join_prefix_);
  if (!link) return;
  pending_ = std::move(link);
  emit arrivedLink();
}

QString IncomingLinks::take() {
  return std::exchange(pending_, std::nullopt).value_or(QString());
}

}  // namespace varno::app
