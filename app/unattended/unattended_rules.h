#pragma once
// The small rules of entering without approval that the screens show: which texts a password or a code may be,
// how a setup key is grouped, and the text for a refused password.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "api_types.h"

namespace varno::app {

// Every character is printable ASCII (an empty text fits).
[[nodiscard]] bool fitsEnglish(const QString& text);
// Six digits once the surrounding white space is gone.
[[nodiscard]] bool codeFits(const QString& text);
// "ABCD EFGH IJ": pieces of 4 from the start, joined by blanks.
[[nodiscard]] QString groupedKey(const QString& key);
// Why a password was refused, in the user's words.
[[nodiscard]] QString passwordProblemText(api::UnattendedSetFailure failure);

class UnattendedRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static bool fitsEnglish(const QString& text) { return varno::app::fitsEnglish(text); }
  Q_INVOKABLE static bool codeFits(const QString& text) { return varno::app::codeFits(text); }
};

}  // namespace varno::app
