#pragma once
// What the owner check needs of this computer besides the service, looked at where the check looks: polkit's file
// of the check's action, and polkit on the bus the check asks.
#include <functional>

namespace varno::app {

[[nodiscard]] bool ownerActionInstalled();

// Whether polkit runs on that bus or the bus starts it when asked; a bus that cannot be reached has none. Waits for
// the bus, up to a second for each of its two questions, so the UI asks through `askPolkitOnBus`.
[[nodiscard]] bool polkitOnBus();

// `polkitOnBus` on a thread of Qt's pool; `done` runs on the UI thread's event loop with the answer.
void askPolkitOnBus(std::move_only_function<void(bool)> done);

}  // namespace varno::app
