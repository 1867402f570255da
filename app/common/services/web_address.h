#pragma once
// Opening web addresses in the user's browser, for addresses that are safe to hand over.
#include <QString>

namespace varno::app {

// True for "https" addresses with a host, and "http" ones whose host is "localhost" or "127.0.0.1".
[[nodiscard]] bool is_web_address(const QString& address);

// Hands the address to the desktop's default browser; does nothing for an address is_web_address refuses.
// False when the desktop could not open it.
[[nodiscard]] bool open_in_system_browser(const QString& address);

}  // namespace varno::app
