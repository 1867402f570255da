// Bodies of a core library for the call-layer benchmark: one normal and one async function that answer at
// once, so that the figures are those of the call layer itself.
#include "api_bodies.h"

namespace varno::api {

UnattendedState unattended_state() { return UnattendedState::off; }

boost::asio::awaitable<bool> windows_installs_from_afar() { co_return true; }

}  // namespace varno::api
