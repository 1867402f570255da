#include "account/request_head.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "common/texts/languages.h"

namespace varno::app {

std::optional<RequestHead> readRequestHead(const QByteArray& received) {
  const QByteArray all = received.left(max_request_head);
  const auto end = all.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  const QList<QByteArray> lines = all.left(end).split('\n');
  const QList<QByteArray> first = lines.front().trimmed().split(' ');
  RequestHead head;
  if (first.size() == 3) {
    head.method = first[0];
    head.target = first[1];
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].indexOf(':');
    if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "accept-language")
      head.acceptLanguage = lines[i].mid(colon + 1).trimmed();
  }
  return head;
}

bool isBrowserReturn(const RequestHead& head, const QString& attempt) {
  const QUrl url = QUrl::fromEncoded(head.target, QUrl::StrictMode);
  return head.method == "GET" && !attempt.isEmpty() && url.isValid() && url.path() == QLatin1String("/signed-in") &&
         QUrlQuery(url).queryItemValue(QStringLiteral("attempt"), QUrl::FullyDecoded) == attempt;
}

QString pageLanguage(const QByteArray& acceptLanguage) {
  QStringList codes;
  for (const auto& piece : QString::fromLatin1(acceptLanguage).split(QLatin1Char(','))) {
    const QString code = piece.section(QLatin1Char(';'), 0, 0).trimmed().section(QLatin1Char('-'), 0, 0).toLower();
    if (!code.isEmpty()) codes.push_back(code);
  }
  return device_language(codes);
}

}  // namespace varno::app
