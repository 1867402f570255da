#include "common/marks/code_digits.h"

namespace varno::app {

QString code_digits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.size() == 6) break;
  }
  return digits;
}

int current_code_box(int digits, bool focused) { return focused && digits < 6 ? digits : -1; }

}  // namespace varno::app
