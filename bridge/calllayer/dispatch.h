#pragma once
// The id switches generated from api.table (dispatch.cpp in the build folder).
#include <cstdint>

#include "calllayer/argument_message.h"
#include "calllayer/call_runner.h"

namespace varno::calllayer {

// Runs a sync function; an id that is not a sync function ends the process.
[[nodiscard]] wire::Bytes dispatch_sync(std::int32_t id, ArgumentMessage message);
// Starts a normal or async function; an id that is not one ends the process.
void dispatch_primary(std::int32_t id, Port port, ArgumentMessage message);

// Decodes the arguments of function `id` as a call would, without looking handles up and without running
// anything: false for an id that is no function, a DecodeFault for a message that a call would refuse.
[[nodiscard]] bool check_arguments(std::int32_t id, wire::ByteView message);

// The handle table of a type by its name, null for a name that is no handle type.
[[nodiscard]] HandleTable* find_handle_table(std::string_view type_name);

}  // namespace varno::calllayer
