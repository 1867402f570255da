#include "common/texts/device_kind_text.h"

namespace varno::app {

QString deviceKindText(const QString& kind) {
  if (kind == QString::fromUtf8(computer_kind_word)) return qtTrId("deviceKindComputer");
  if (kind == QString::fromUtf8(phone_kind_word)) return qtTrId("deviceKindPhone");
  return kind;
}

}  // namespace varno::app
