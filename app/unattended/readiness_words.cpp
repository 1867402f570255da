#include "unattended/readiness_words.h"

namespace varno::app {

ReadinessWords readinessWords(api::ReadinessItem item, const QString& webHost) {
  const QString settings = qtTrId("readinessOpenSettings");
  switch (item) {
    case api::ReadinessItem::automaticSignIn:
      return {qtTrId("readinessAutomaticSignIn"), qtTrId("readinessAutomaticSignInHelp"), settings};
    case api::ReadinessItem::diskEncryptionOff:
      return {qtTrId("readinessDiskEncryptionOff"), qtTrId("readinessDiskEncryptionOffHelp"), settings};
    case api::ReadinessItem::startAfterPowerLoss:
      return {qtTrId("readinessStartAfterPowerLoss"), qtTrId("readinessStartAfterPowerLossHelp"), {}};
    case api::ReadinessItem::neverSleep:
      return {qtTrId("readinessNeverSleep"), qtTrId("readinessNeverSleepHelp"), settings};
    case api::ReadinessItem::windowsHelloOnlyOff:
      return {qtTrId("readinessWindowsHelloOnlyOff"), qtTrId("readinessWindowsHelloOnlyOffHelp"), settings};
    case api::ReadinessItem::serviceInstalled:
      return {qtTrId("readinessServiceInstalled"), qtTrId("readinessServiceInstalledHelp").arg(webHost),
              qtTrId("readinessDownload")};
    case api::ReadinessItem::serviceAllowsVarNo:
      return {qtTrId("readinessServiceAllowsVarNo"), qtTrId("readinessServiceAllowsVarNoHelp"), {}};
  }
  return {};
}

QString readinessKey(api::ReadinessItem item) {
  const std::string_view word = api::to_string(item);
  return QString::fromUtf8(word.substr(word.find('.') + 1));
}

}  // namespace varno::app
