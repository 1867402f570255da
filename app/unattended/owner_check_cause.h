#pragma once
// Why nothing on this computer could ask the owner, which the unattended section's card names: the owner check
// needs VarNo's service (whose install gives polkit the check's action), that action, polkit on the system bus and
// an authentication agent on the desktop. Each is mended somewhere else, so the card says which one is missing.
#include <QString>

namespace varno::app {

enum class OwnerCheckCause { noService, noAction, noPolkit, noAgent };

// What the program can find out about those, after the check answered that nothing could ask.
struct OwnerCheckFacts {
  bool serviceInstalled = false;
  bool actionInstalled = false;
  bool polkitOnBus = false;
};

// The first of them that is missing; with all of them there, the agent.
[[nodiscard]] OwnerCheckCause ownerCheckCause(const OwnerCheckFacts& facts);

// What the card says for the cause.
[[nodiscard]] QString ownerCheckCauseText(OwnerCheckCause cause);

}  // namespace varno::app
