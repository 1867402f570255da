#pragma once
// What the owner check needs of this computer besides the service, looked at where the check looks: polkit's file
// of the check's action, and polkit on the bus the check asks.
namespace varno::app {

[[nodiscard]] bool ownerActionInstalled();

// Whether polkit runs on that bus or the bus starts it when asked; a bus that cannot be reached has none.
[[nodiscard]] bool polkitOnBus();

}  // namespace varno::app
