#pragma once
// The head of one HTTP request to the browser sign-in's way back, read from the bytes that reached it, and whether
// it is the browser's return for the attempt under way.
#include <QByteArray>
#include <QString>

#include <optional>

namespace varno::app {

// A request head larger than this is no browser's return.
inline constexpr qsizetype max_request_head = 16 * 1024;

struct RequestHead {
  QByteArray method;  // empty, as the target, when the request line is not "method target version"
  QByteArray target;
  QByteArray acceptLanguage;
};

// The head once the blank line that ends it has arrived; none before. Only its first `max_request_head` bytes
// are read.
[[nodiscard]] std::optional<RequestHead> readRequestHead(const QByteArray& received);

// Whether the head is the browser's return: a GET of "/signed-in" whose "attempt" is `attempt`.
[[nodiscard]] bool isBrowserReturn(const RequestHead& head, const QString& attempt);

// The page's language for an "accept-language" header: the first of its language codes that the UI speaks, else
// "en".
[[nodiscard]] QString pageLanguage(const QByteArray& acceptLanguage);

}  // namespace varno::app
