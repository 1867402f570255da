#include "caught_exceptions.h"

#include <dlfcn.h>

#include <atomic>

namespace varno::test {
namespace {

std::atomic<std::uint64_t> caught{0};

}  // namespace

std::uint64_t caught_exceptions() { return caught.load(); }

}  // namespace varno::test

// Every handler of the program's code begins here, the implicit ones of coroutines included; the call is counted
// and handed on to the runtime's own.
extern "C" void* __cxa_begin_catch(void* exception) noexcept {
  using BeginCatch = void* (*)(void*) noexcept;
  static const auto next = reinterpret_cast<BeginCatch>(::dlsym(RTLD_NEXT, "__cxa_begin_catch"));
  varno::test::caught.fetch_add(1);
  return next(exception);
}
