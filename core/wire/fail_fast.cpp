#include "wire/fail_fast.h"

#include <cstdio>
#include <cstdlib>

namespace varno::wire {

void fail_fast(std::string_view what) noexcept {
  std::fprintf(stderr, "varno: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace varno::wire
