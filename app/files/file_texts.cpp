#include "files/file_texts.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace varno::app {

QString formatBytes(std::int64_t bytes) {
  if (bytes < 1024) return qtTrId("fileBytes", static_cast<int>(bytes));
  static const QStringList units{QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")};
  double value = static_cast<double>(bytes) / 1024;
  qsizetype unit = 0;
  while (value >= 1024 && unit + 1 < units.size()) {
    value /= 1024;
    ++unit;
  }
  QString number = QString::number(value, 'f', value >= 100 ? 0 : 1);
  if (number.endsWith(QStringLiteral(".0"))) number.chop(2);
  return number + u' ' + units[unit];
}

QString offerFailureText(api::FileOfferFailure failure, std::int64_t largest) {
  switch (failure) {
    case api::FileOfferFailure::off:
      return qtTrId("filesOff");
    case api::FileOfferFailure::busy:
      return qtTrId("filesBusy");
    case api::FileOfferFailure::noFiles:
      return qtTrId("filesNoneChosen");
    case api::FileOfferFailure::tooMany:
      return qtTrId("filesTooMany", 5);
    case api::FileOfferFailure::tooLarge:
      return qtTrId("filesTooLarge").arg(formatBytes(largest));
    case api::FileOfferFailure::unreadable:
      return qtTrId("filesUnreadable");
    case api::FileOfferFailure::ended:
      return qtTrId("filesSessionEnded");
  }
  return qtTrId("filesOff");
}

QString declineText(api::FileDeclineReason reason) {
  switch (reason) {
    case api::FileDeclineReason::declined:
      break;
    case api::FileDeclineReason::noSpace:
      return qtTrId("filesDeclinedNoSpace");
    case api::FileDeclineReason::tooLarge:
      return qtTrId("filesDeclinedTooLarge");
    case api::FileDeclineReason::notAllowed:
      return qtTrId("filesDeclinedNotAllowed");
    case api::FileDeclineReason::busy:
      return qtTrId("filesDeclinedBusy");
  }
  return qtTrId("filesDeclined");
}

QString stopText(api::FileStopReason reason, bool incoming) {
  switch (reason) {
    case api::FileStopReason::cancelledHere:
      return qtTrId("filesCancelledHere");
    case api::FileStopReason::cancelledThere:
      return qtTrId("filesCancelledThere");
    case api::FileStopReason::failed:
      break;
  }
  return incoming ? qtTrId("filesReceivingFailed") : qtTrId("filesSendingFailed");
}

int batchPercent(std::int64_t moved, std::int64_t total) {
  if (total <= 0) return 100;
  // moved × 100 may not fit 64 bits for the largest sizes; the quotient is taken in two steps instead.
  const std::int64_t whole = moved / total;
  const std::int64_t part = static_cast<std::int64_t>(static_cast<long double>(moved % total) * 100 / total);
  if (whole >= 1) return 100;
  return static_cast<int>(std::clamp<std::int64_t>(part, 0, 100));
}

std::int64_t saturated(std::uint64_t n) {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(n, largest));
}

}  // namespace varno::app
