// Arbitrary bytes as the argument message of an API function: the first byte picks the function, the rest is
// the message. The core's decoder either takes the message whole or refuses it with a decoding fault; it never
// reads outside the message, allocates for counts the message cannot hold, or fails in any other way. No body
// runs and no handle is looked up.
#include <string>

#include "api_catalogue.h"
#include "calllayer/dispatch.h"
#include "wire/fail_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto functions = varno::api::function_catalogue();
  const varno::api::FunctionInfo& function = functions[data[0] % functions.size()];
  try {
    if (!varno::calllayer::check_arguments(function.id, {data + 1, size - 1}))
      varno::wire::fail_fast(std::string(function.name) + " is not routed");
  } catch (const varno::calllayer::DecodeFault&) {
  }
  return 0;
}
