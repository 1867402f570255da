#include "sharing/share_failure_text.h"

namespace varno::app {

const char* failureTextId(api::ShareFailure failure) {
  using F = api::ShareFailure;
  switch (failure) {
    case F::notAvailable: return "failureNotAvailable";
    case F::busy: return "failureBusy";
    case F::signInRequired: return "failureSignInRequired";
    case F::rateLimited: return "failureRateLimited";
    case F::updateRequired: return "failureUpdateRequired";
    case F::declined: return "failureDeclined";
    case F::peerLeft: return "failurePeerLeft";
    case F::noPath: return "failureNoPath";
    case F::invalidTarget: return "failureInvalidTarget";
    case F::shareVoided: return "failureShareVoided";
    case F::firstFrameTimeout: return "failureFirstFrameTimeout";
    case F::cancelled: return "failureCancelled";
    case F::network: return "failureNetwork";
    case F::unexpected: return "failureUnexpected";
    case F::peerAwayTooLong: return "failurePeerAwayTooLong";
    case F::awayTooLong: return "failureAwayTooLong";
    case F::captureFailed: return "failureCaptureFailed";
    case F::peerCaptureFailed: return "failurePeerCaptureFailed";
    case F::updating: return "failureUpdating";
    case F::peerUpdating: return "failurePeerUpdating";
    case F::wrongSecret: return "failureWrongSecret";
    case F::locked: return "failureLocked";
    case F::notMe: return "failureNotMe";
  }
  return "failureUnexpected";
}

QString failureText(api::ShareFailure failure) { return qtTrId(failureTextId(failure)); }

api::ShareFailure ownDeviceFailure(api::ShareFailure failure) {
  using F = api::ShareFailure;
  return failure == F::invalidTarget || failure == F::shareVoided ? F::busy : failure;
}

QString ownDeviceFailureText(api::ShareFailure failure) {
  const api::ShareFailure own = ownDeviceFailure(failure);
  return own == api::ShareFailure::notAvailable ? qtTrId("failureOwnDeviceUnreachable") : failureText(own);
}

}  // namespace varno::app
