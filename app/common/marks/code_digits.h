#pragma once
// The input rule of the six-digit code boxes: digits only, at most six. A paste of digits with blanks between them
// keeps the digits alone.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

[[nodiscard]] QString code_digits(const QString& text);

// The boxes' state: which box is current (the next to fill) while the field has focus, -1 when none.
[[nodiscard]] int current_code_box(int digits, bool focused);

class CodeRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString digits(const QString& text) const { return code_digits(text); }
  Q_INVOKABLE int currentBox(int digits, bool focused) const { return current_code_box(digits, focused); }
};

}  // namespace varno::app
