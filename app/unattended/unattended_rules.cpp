#include "unattended/unattended_rules.h"

#include <QRegularExpression>

namespace varno::app {

bool fitsEnglish(const QString& text) {
  return std::ranges::all_of(text, [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
}

bool codeFits(const QString& text) {
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  return sixDigits.match(text.trimmed()).hasMatch();
}

QString groupedKey(const QString& key) {
  QStringList pieces;
  for (qsizetype at = 0; at < key.size(); at += 4) pieces.push_back(key.mid(at, 4));
  return pieces.join(QLatin1Char(' '));
}

QString passwordProblemText(api::UnattendedSetFailure failure) {
  using F = api::UnattendedSetFailure;
  switch (failure) {
    case F::tooShort: return qtTrId("passwordTooShort");
    case F::notEnglish: return qtTrId("passwordNotEnglish");
    case F::tooLong: return qtTrId("passwordTooLong");
    case F::tooFewKinds: return qtTrId("passwordTooFewKinds");
    case F::predictable: return qtTrId("passwordPredictable");
    case F::common: return qtTrId("passwordCommon");
    case F::personal: return qtTrId("passwordPersonal");
    case F::notAvailable:
    case F::storeFailed: break;
  }
  return qtTrId("passwordNotKept");
}

}  // namespace varno::app
