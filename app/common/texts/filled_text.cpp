#include "common/texts/filled_text.h"

namespace varno::app {
namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QString filledText(const QString& text, const QStringList& values) {
  QString filled;
  filled.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    // A marker has one or two digits, as Qt's own do.
    qsizetype end = i + 1;
    int number = 0;
    if (text[i] == u'%') {
      while (end < text.size() && end < i + 3 && isDigit(text[end]))
        number = number * 10 + (text[end++].unicode() - u'0');
    }
    if (number >= 1 && number <= values.size()) {
      filled += values[number - 1];
      i = end;
    } else {
      filled += text[i++];
    }
  }
  return filled;
}

}  // namespace varno::app
