#include "home/join_text.h"

#include <QRegularExpression>

namespace varno::app {
namespace {

bool is_token(const QString& text) {
  static const QRegularExpression token(QStringLiteral("^[0-9A-Za-z_-]+$"));
  return text.size() <= max_join_part && token.match(text).hasMatch();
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

bool longerThanAnyJoin(const QString& text, const QString& join_prefix) {
  // The web form is the longest: prefix, share id, "/", "#" and secret.
  return text.trimmed().size() > join_prefix.size() + 2 * max_join_part + 2;
}

}  // namespace varno::app
