#include "unattended/owner_check_cause.h"

namespace varno::app {

OwnerCheckCause ownerCheckCause(const OwnerCheckFacts& facts) {
  // An install of the service gives polkit the action, so without the service the action is missing too.
  if (!facts.serviceInstalled) return OwnerCheckCause::noService;
  if (!facts.actionInstalled) return OwnerCheckCause::noAction;
  if (!facts.polkitOnBus) return OwnerCheckCause::noPolkit;
  return OwnerCheckCause::noAgent;
}

QString ownerCheckCauseText(OwnerCheckCause cause) {
  switch (cause) {
    case OwnerCheckCause::noService: return qtTrId("ownerCheckNoService");
    case OwnerCheckCause::noAction: return qtTrId("ownerCheckNoAction");
    case OwnerCheckCause::noPolkit: return qtTrId("ownerCheckNoPolkit");
    case OwnerCheckCause::noAgent: return qtTrId("ownerCheckNotSetUp");
  }
  return qtTrId("ownerCheckNotSetUp");
}

}  // namespace varno::app
