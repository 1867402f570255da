// Arbitrary bytes as what reaches the browser sign-in's way back: a head is read only once it has ended, a return
// is only a GET of "/signed-in" for the attempt under way, and the page speaks one of the UI's languages.
#include "account/request_head.h"
#include "wire/fail_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno::app;
  const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto head = readRequestHead(received);
  if (!head) return 0;
  if (!received.left(max_request_head).contains("\r\n\r\n")) varno::wire::fail_fast("a head was read before its end");
  if (isBrowserReturn(*head, QStringLiteral("a1"))) {
    if (head->method != "GET" || !head->target.startsWith("/signed-in"))
      varno::wire::fail_fast("a return that is no GET of /signed-in");
    if (isBrowserReturn(*head, QStringLiteral("a2"))) varno::wire::fail_fast("a return for two attempts");
  }
  const QString language = pageLanguage(head->acceptLanguage);
  if (language != QLatin1String("en") && language != QLatin1String("th") && language != QLatin1String("lo"))
    varno::wire::fail_fast("the page speaks a language the UI does not");
  return 0;
}
