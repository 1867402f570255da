#pragma once
// What one input message of the viewer does on this desktop: the injection events it becomes, in order.
// Messages and values that mean nothing here (back, home, recents, unknown actions) give none.
#include <vector>

#include "varno/platform/input_injection.h"
#include "varno/share/v1/input.pb.h"

namespace varno::input {

[[nodiscard]] std::vector<platform::InputEvent> input_to_injection(const share::v1::InputMessage& message);

}  // namespace varno::input
